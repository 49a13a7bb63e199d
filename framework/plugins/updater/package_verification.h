#pragma once

#include "framework/plugins/updater/error.h"

#include <expected>
#include <string_view>

namespace fw::updater {

// The whole rule for a downloaded package: the configured key (base64 of a minisign public-key
// file) and the manifest entry's signature (base64 of a minisign signature file) must read, the
// signature must be by that key and match the package and its trusted comment, and a version the
// comment signs must be the manifest's. Pure and thread-safe.
[[nodiscard]] std::expected<void, Error> verify_package(std::string_view configured_public_key,
                                                        std::string_view entry_signature,
                                                        std::string_view manifest_version,
                                                        std::string_view package);

} // namespace fw::updater
