#pragma once

// UTF-8 helpers shared by the URL parser, the host parser and the form parser.
// Thread contract: pure functions, safe from any thread.

#include <string>
#include <string_view>

namespace fw::url::utf8 {

// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF).
[[nodiscard]] bool is_valid(std::string_view bytes);

// Decodes `bytes` the way the Encoding Standard's UTF-8 decoder does: every maximal ill-formed
// subsequence becomes U+FFFD. The result is well-formed UTF-8 (a copy of the input when it
// already was).
[[nodiscard]] std::string replace_invalid(std::string_view bytes);

// Decodes well-formed UTF-8 (call replace_invalid first otherwise) into code points.
[[nodiscard]] std::u32string decode(std::string_view bytes);

void append(std::string& out, char32_t code_point);

[[nodiscard]] std::string encode(std::u32string_view code_points);

} // namespace fw::url::utf8
