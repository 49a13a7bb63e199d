/*
 * Verifies a parsed minisign signature with libsodium in three steps. The key ids must match. The
 * Ed25519 signature must hold over the message, or over its BLAKE2b-512 hash for the prehashed
 * form. The global signature must hold over the signature bytes followed by the trusted comment.
 * Success is returned only when all three pass.
 */
#include "framework/plugins/updater/minisign.h"
#include "framework/plugins/updater/sodium_init.h"

#include <sodium.h>

namespace fw::updater {
namespace {

std::unexpected<Error> mismatch(std::string what) {
  return std::unexpected(Error{ErrorKind::SignatureMismatch, std::move(what)});
}

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

std::expected<void, Error> verify_minisign(const MinisignPublicKey& key,
                                           const MinisignSignature& signature,
                                           std::string_view message) {
  if (!ensure_sodium()) {
    return mismatch("the signature library could not start");
  }
  // Compared before any cryptography, so a package signed by a different key is reported as
  // KeyMismatch, not as a bad signature.
  if (signature.key_id != key.key_id) {
    return std::unexpected(
        Error{ErrorKind::KeyMismatch, "the package was signed with another key"});
  }

  int verified = -1;
  if (signature.algorithm == MinisignAlgorithm::Prehashed) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    static_assert(crypto_generichash_BYTES_MAX == 64, "minisign prehashes with BLAKE2b-512");
    // Unkeyed hash (null key, length 0) of the whole message into all 64 bytes.
    crypto_generichash(hash.data(), hash.size(), bytes_of(message), message.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                           key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature.signature.data(), bytes_of(message),
                                           message.size(), key.key.data());
  }
  // crypto_sign_verify_detached returns 0 only when the signature is valid.
  if (verified != 0) {
    return mismatch("the package does not match its signature");
  }

  // The 64 signature bytes followed by the comment bytes form the exact byte string the global
  // signature covers; it is checked for both algorithms.
  std::string signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(), bytes_of(signed_comment),
                                  signed_comment.size(), key.key.data()) != 0) {
    return mismatch("the trusted comment does not match its signature");
  }
  return {};
}

} // namespace fw::updater
