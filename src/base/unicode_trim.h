#pragma once

#include <string_view>

namespace zanto {

// `text` (UTF-8) without the Unicode White_Space characters at either end. Trimming stops at a
// byte sequence that is not well-formed UTF-8, so nothing but white space is ever cut.
// Thread-safe.
[[nodiscard]] std::string_view trim_unicode_white_space(std::string_view text);

} // namespace zanto
