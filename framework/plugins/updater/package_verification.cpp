/*
 * Checks a downloaded package in four steps, stopping at the first failure: read the configured
 * public key, read the manifest entry's signature, verify that signature over the package, then
 * match the version signed in its trusted comment against the manifest's version.
 */
#include "framework/plugins/updater/package_verification.h"

#include "framework/plugins/updater/minisign.h"
#include "framework/plugins/updater/signed_version.h"

namespace fw::updater {

std::expected<void, Error> verify_package(std::string_view configured_public_key,
                                          std::string_view entry_signature,
                                          std::string_view manifest_version,
                                          std::string_view package) {
  const auto key = decode_public_key(configured_public_key);
  if (!key) {
    return std::unexpected(key.error());
  }
  const auto signature = decode_signature(entry_signature);
  if (!signature) {
    return std::unexpected(signature.error());
  }
  // The trusted comment is read for its version only after this verification has passed.
  if (auto verified = verify_minisign(*key, *signature, package); !verified) {
    return verified;
  }
  return check_signed_version(signature->trusted_comment, manifest_version);
}

} // namespace fw::updater
