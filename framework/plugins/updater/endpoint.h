#pragma once

#include "framework/plugins/updater/platform.h"

#include <string>
#include <string_view>

namespace fw::updater {

// Thread contract: a pure function; any thread.

// The endpoint URL with its placeholders filled in. Percent-encoded placeholders
// ("%7B%7Bcurrent_version%7D%7D", ...) are replaced before the plain ones ("{{current_version}}",
// ...), each kind in the order current_version, target, arch, bundle_type, every occurrence.
// The version has control characters, non-ASCII bytes and "+" percent-encoded; bundle_type is
// "unknown" for a build without an installer kind.
[[nodiscard]] std::string expand_endpoint(std::string_view endpoint,
                                          std::string_view current_version,
                                          const Platform& platform);

} // namespace fw::updater
