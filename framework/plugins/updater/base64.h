#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fw::updater {

// Standard base64 with padding, as minisign writes it. Strict: any character outside the
// alphabet (white space included), missing padding or non-zero unused bits make it fail, so one
// text has exactly one meaning. Empty when the text is not such base64.
[[nodiscard]] std::optional<std::string> decode_base64(std::string_view text);

} // namespace fw::updater
