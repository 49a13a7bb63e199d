#include "src/base/unicode_trim.h"

#include <cstddef>
#include <optional>

namespace zanto {
namespace {

// The White_Space property of the Unicode Character Database (PropList.txt).
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Every White_Space character is at most three bytes long, so these two readers decode only
// what they must: one ASCII byte, or a two- or three-byte sequence.
struct Decoded {
  char32_t code_point;
  std::size_t length;
};

unsigned byte(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

bool is_continuation(unsigned b) {
  return (b & 0xC0) == 0x80;
}

std::optional<Decoded> decode_at(std::string_view text, std::size_t at) {
  const unsigned lead = byte(text, at);
  if (lead < 0x80)
    return Decoded{lead, 1};
  // 0xC0 and 0xC1 only start overlong forms; the 0x800 bound below refuses the three-byte ones.
  if (lead >= 0xC2 && (lead & 0xE0) == 0xC0 && at + 1 < text.size() &&
      is_continuation(byte(text, at + 1)))
    return Decoded{((lead & 0x1F) << 6) | (byte(text, at + 1) & 0x3F), 2};
  if ((lead & 0xF0) == 0xE0 && at + 2 < text.size() && is_continuation(byte(text, at + 1)) &&
      is_continuation(byte(text, at + 2))) {
    const char32_t code_point =
        ((lead & 0x0F) << 12) | ((byte(text, at + 1) & 0x3F) << 6) | (byte(text, at + 2) & 0x3F);
    if (code_point >= 0x800)
      return Decoded{code_point, 3};
  }
  return std::nullopt;
}

// The character that ends right before `end`, if it is one of up to three bytes.
std::optional<Decoded> decode_before(std::string_view text, std::size_t end) {
  for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
    const auto decoded = decode_at(text, end - length);
    if (decoded && decoded->length == length)
      return decoded;
  }
  return std::nullopt;
}

} // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto decoded = decode_at(text, begin);
    if (!decoded || !is_white_space(decoded->code_point))
      break;
    begin += decoded->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const auto decoded = decode_before(text.substr(begin, end - begin), end - begin);
    if (!decoded || !is_white_space(decoded->code_point))
      break;
    end -= decoded->length;
  }
  return text.substr(begin, end - begin);
}

} // namespace zanto
