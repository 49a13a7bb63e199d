#pragma once

#include "framework/plugins/updater/error.h"

#include <expected>
#include <optional>
#include <string_view>

namespace fw::updater {

// Thread contract: pure functions; any thread.

// The text after "version:" in the first tab-separated field of a trusted comment that starts
// with it; empty when there is no such field.
[[nodiscard]] std::optional<std::string_view> signed_version(std::string_view trusted_comment);

// A signed version must name the manifest's version. Leading "v"s are dropped from both and
// both read as semantic versions must be equal; when either does not read, the two texts as they
// stand must be identical. A comment without a version field signs no version and passes.
[[nodiscard]] std::expected<void, Error>
check_signed_version(std::string_view trusted_comment, std::string_view manifest_version);

} // namespace fw::updater
