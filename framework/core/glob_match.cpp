#include "framework/core/glob_match.h"

#include <cstddef>

namespace fw {

bool glob_matches(std::string_view glob, std::string_view text, QuestionMark question_mark) {
  std::size_t g = 0;
  std::size_t t = 0;
  // Where to resume after the last '*' when a later literal fails to match.
  std::size_t star_glob = std::string_view::npos;
  std::size_t star_text = 0;
  while (t < text.size()) {
    // A '*' records where to resume and first tries matching the empty run.
    if (g < glob.size() && glob[g] == '*') {
      star_glob = g++;
      star_text = t;
    } else if (g < glob.size() && ((glob[g] == '?' && question_mark == QuestionMark::AnyOneByte) ||
                                   glob[g] == text[t])) {
      ++g;
      ++t;
    } else if (star_glob != std::string_view::npos) {
      g = star_glob + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  // Trailing stars match the empty rest, so "ab*" accepts "ab".
  while (g < glob.size() && glob[g] == '*')
    ++g;
  return g == glob.size();
}

} // namespace fw
