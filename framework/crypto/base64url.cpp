/*
 * Converts bytes to and from unpadded URL-safe base64 text. The encoder packs each three bytes
 * into four six-bit alphabet indexes, and writes two or three characters for a one- or two-byte
 * tail. The decoder maps each character back through a reverse table built at compile time,
 * gathers six bits at a time and emits a byte whenever eight are ready. It refuses foreign
 * characters, impossible lengths and non-zero leftover bits.
 */
#include "framework/crypto/base64url.h"

#include <array>
#include <cstdint>

namespace fw::crypto {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t kNotInAlphabet = 0xFF;

// Every entry starts as kNotInAlphabet, so the 192 bytes outside the 64 alphabet characters are
// all refused by one table lookup in the decoder.
constexpr std::array<std::uint8_t, 256> make_reverse_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}

constexpr std::array<std::uint8_t, 256> kReverse = make_reverse_table();

} // namespace

std::string base64url_encode(std::string_view bytes) {
  std::string text;
  // Exact unpadded length: 1 byte gives 2 characters, 2 bytes give 3 and 3 bytes give 4.
  text.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                static_cast<unsigned char>(bytes[i + 2]);
    text += {kAlphabet[(group >> 18) & 63], kAlphabet[(group >> 12) & 63],
             kAlphabet[(group >> 6) & 63], kAlphabet[group & 63]};
  }
  // A one-byte tail fills 12 bits, written as two characters whose last four bits are zero; a
  // two-byte tail fills 18 bits, written as three characters whose last two bits are zero.
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    text += {kAlphabet[(group >> 18) & 63], kAlphabet[(group >> 12) & 63]};
  } else if (rest == 2) {
    const std::uint32_t group = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8);
    text += {kAlphabet[(group >> 18) & 63], kAlphabet[(group >> 12) & 63],
             kAlphabet[(group >> 6) & 63]};
  }
  return text;
}

std::expected<std::string, Error> base64url_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : text) {
    const std::uint8_t value = kReverse[static_cast<unsigned char>(c)];
    if (value == kNotInAlphabet)
      return std::unexpected(Error{ErrorKind::InvalidCharacter, "byte outside base64url"});
    // Older bits shift out of the 32-bit accumulator, but only the lowest bit_count bits are ever
    // read again, so the wrap-around loses nothing.
    bits = (bits << 6) | value;
    bit_count += 6;
    // Once eight bits are pending, the top eight form the next byte. For example, "QQ" (index 16
    // twice) gives the 12 bits 010000010000, which yield 0x41 and leave four zero bits, while "QR"
    // leaves 0001 and is refused below.
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
    }
  }
  // After n characters, bit_count is 0, 6, 4 or 2 for n modulo 4 equal to 0, 1, 2 or 3. Six
  // leftover bits cannot form a byte, so no encoder output has a length of 1 modulo 4.
  if (text.size() % 4 == 1)
    return std::unexpected(Error{ErrorKind::InvalidLength, "base64url length is 1 modulo 4"});
  // What remains (2 or 4 bits) only pads the last character and must be zero.
  if ((bits & ((1u << bit_count) - 1)) != 0)
    return std::unexpected(Error{ErrorKind::NonCanonical, "base64url trailing bits are not zero"});
  return bytes;
}

} // namespace fw::crypto
