/*
 * Extracts a version from a minisign trusted comment and requires it to match the manifest's
 * version. Parsed versions are compared when both texts parse, raw texts otherwise.
 */
#include "framework/plugins/updater/signed_version.h"

#include "framework/plugins/updater/semver.h"

namespace fw::updater {
namespace {

constexpr std::string_view kVersionField = "version:";

// Strips every leading 'v', so "vv1.0" becomes "1.0"; a text made only of v's becomes empty.
std::string_view without_leading_v(std::string_view text) {
  const auto first = text.find_first_not_of('v');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

} // namespace

std::optional<std::string_view> signed_version(std::string_view trusted_comment) {
  // Scans the tab-separated fields in order and returns the value of the first one starting with
  // "version:"; for example, "ts:1\tversion:2.0.0" gives "2.0.0".
  while (true) {
    const auto tab = trusted_comment.find('\t');
    const std::string_view field = trusted_comment.substr(0, tab);
    if (field.starts_with(kVersionField)) {
      return field.substr(kVersionField.size());
    }
    if (tab == std::string_view::npos) {
      return std::nullopt;
    }
    trusted_comment.remove_prefix(tab + 1);
  }
}

std::expected<void, Error> check_signed_version(std::string_view trusted_comment,
                                                std::string_view manifest_version) {
  const auto signed_text = signed_version(trusted_comment);
  if (!signed_text) {
    return {};
  }
  const auto signed_parsed = parse_version(without_leading_v(*signed_text));
  const auto manifest_parsed = parse_version(without_leading_v(manifest_version));
  // Parsed equality includes build metadata, so 1.0.0+a and 1.0.0+b differ. The raw fallback
  // compares the texts with their leading v's still present.
  const bool same = signed_parsed && manifest_parsed ? *signed_parsed == *manifest_parsed
                                                     : *signed_text == manifest_version;
  if (!same) {
    return std::unexpected(Error{ErrorKind::SignedVersionMismatch,
                                 "the signature is for another version than the manifest's"});
  }
  return {};
}

} // namespace fw::updater
