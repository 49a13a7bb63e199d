#pragma once

#include <string_view>

namespace fw {

enum class QuestionMark { AnyOneByte, Literal };

// Matches `text` against `glob`, where '*' stands for any run of bytes (including '/' and the
// empty run) and, with QuestionMark::AnyOneByte, '?' for exactly one byte. Every other byte
// matches only itself. Linear in practice: only the most recent '*' is ever backtracked to.
[[nodiscard]] bool glob_matches(std::string_view glob, std::string_view text,
                                QuestionMark question_mark);

} // namespace fw
