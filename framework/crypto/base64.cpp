/*
 * Encodes bytes as base64 text and decodes it back, either in the standard alphabet with '='
 * padding or in the URL-safe alphabet without padding. Decoding looks each character up in a
 * 256-entry reverse table built at compile time from the alphabet. It collects six bits per
 * character and emits a byte whenever eight are available. It rejects wrong lengths, characters
 * outside the alphabet and nonzero trailing bits.
 */
#include "framework/crypto/base64.h"

#include <array>
#include <cstdint>

namespace fw::crypto {
namespace {

constexpr std::string_view kStandardAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafeAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t kNotInAlphabet = 0xFF;

// Every byte not in the alphabet maps to 0xFF, so validating and decoding a character is one
// lookup. '=' is in neither alphabet, so any '=' left after padding is stripped fails.
constexpr std::array<std::uint8_t, 256> make_reverse_table(std::string_view alphabet) {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}

constexpr std::array<std::uint8_t, 256> kStandardReverse = make_reverse_table(kStandardAlphabet);
constexpr std::array<std::uint8_t, 256> kUrlSafeReverse = make_reverse_table(kUrlSafeAlphabet);

std::string_view alphabet_of(Base64Form form) {
  return form == Base64Form::Standard ? kStandardAlphabet : kUrlSafeAlphabet;
}

const std::array<std::uint8_t, 256>& reverse_of(Base64Form form) {
  return form == Base64Form::Standard ? kStandardReverse : kUrlSafeReverse;
}

std::unexpected<Error> invalid(ErrorKind kind, std::string description) {
  return std::unexpected(Error{kind, std::move(description)});
}

} // namespace

std::string base64_encode(std::string_view bytes, Base64Form form) {
  const std::string_view alphabet = alphabet_of(form);
  std::string text;
  // Four characters for each started 3-byte group: 5 bytes reserve 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                static_cast<unsigned char>(bytes[i + 2]);
    text += {alphabet[(group >> 18) & 63], alphabet[(group >> 12) & 63],
             alphabet[(group >> 6) & 63], alphabet[group & 63]};
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte yields 2 characters and two yield 3. For example "M" (0x4D) gives group
  // 0x4D0000, indices 19 and 16, so "TQ", then "==" in standard form.
  if (rest == 1) {
    const std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    text += {alphabet[(group >> 18) & 63], alphabet[(group >> 12) & 63]};
  } else if (rest == 2) {
    const std::uint32_t group = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8);
    text += {alphabet[(group >> 18) & 63], alphabet[(group >> 12) & 63],
             alphabet[(group >> 6) & 63]};
  }
  if (form == Base64Form::Standard)
    text.append((4 - text.size() % 4) % 4, '=');
  return text;
}

std::expected<std::string, Error> base64_decode(std::string_view text, Base64Form form) {
  if (form == Base64Form::Standard) {
    // Padding fills the last group to four characters, no more and no less.
    if (text.size() % 4 != 0)
      return invalid(ErrorKind::InvalidLength, "base64 length is not a multiple of 4");
    std::size_t padding = 0;
    // At most two '=' are stripped; a third stays in the text and fails the alphabet check below.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
      ++padding;
    text.remove_suffix(padding);
  }
  const auto& reverse = reverse_of(form);
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : text) {
    const std::uint8_t value = reverse[static_cast<unsigned char>(c)];
    if (value == kNotInAlphabet)
      return invalid(ErrorKind::InvalidCharacter, "byte outside the base64 alphabet");
    // Unsigned shifts drop old high bits harmlessly: only the low bit_count + 8 bits are read, at
    // most 14.
    bits = (bits << 6) | value;
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
    }
  }
  // A lone final character carries 6 bits, not enough for a byte. In URL-safe form this is the
  // only length check.
  if (text.size() % 4 == 1)
    return invalid(ErrorKind::InvalidLength, "base64 length is 1 modulo 4");
  // What remains (2 or 4 bits) only pads the last character and must be zero.
  if ((bits & ((1u << bit_count) - 1)) != 0)
    return invalid(ErrorKind::NonCanonical, "base64 trailing bits are not zero");
  return bytes;
}

} // namespace fw::crypto
