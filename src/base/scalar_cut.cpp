/*
 * Counts lead bytes to cut UTF-8 text after a given number of scalar values.
 */
#include "src/base/scalar_cut.h"

namespace zanto {

namespace {

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

} // namespace

std::string first_scalar_values(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(static_cast<unsigned char>(text[i])))
      continue;
    // Limit 1 on "é!" stops at "!", the second lead byte, and returns the two bytes of "é".
    if (count == limit)
      return std::string(text.substr(0, i));
    ++count;
  }
  return std::string(text);
}

} // namespace zanto
