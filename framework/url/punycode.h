#pragma once

// Punycode (RFC 3492) for IDNA labels, without the "xn--" prefix.
// Thread contract: pure functions, safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace fw::url::detail {

// O(n log n) in the label length, so very long labels cannot stall the parser. Fails on
// arithmetic overflow, as RFC 3492 requires.
[[nodiscard]] std::optional<std::string> punycode_encode(std::u32string_view label);

// Fails on malformed input (non-basic code points, bad digits, overflow, code points beyond
// U+10FFFF or in the surrogate range).
[[nodiscard]] std::optional<std::u32string> punycode_decode(std::string_view encoded);

} // namespace fw::url::detail
