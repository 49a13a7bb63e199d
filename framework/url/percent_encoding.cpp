/*
 * Percent-encodes and decodes bytes using a 256-entry table built at compile time, where bit k of
 * each entry says whether the byte is in the EncodeSet with index k. in_encode_set and both
 * encoders read that table, while percent_decode works alone with hex_digit_value.
 */
#include "framework/url/percent_encoding.h"

#include <array>
#include <cstdint>

namespace fw::url {
namespace {

// The set's enumerator index is its bit: C0Control is 0x01 and FormUrlencoded is 0x80, so all
// eight sets fit in one byte.
constexpr std::uint8_t bit(EncodeSet set) {
  return static_cast<std::uint8_t>(1u << static_cast<int>(set));
}

// One bit per set for every byte, built once at compile time.
constexpr std::array<std::uint8_t, 256> build_table() {
  std::array<std::uint8_t, 256> table{};
  constexpr std::uint8_t all = 0xFF;
  for (int b = 0; b < 256; ++b) {
    // Controls, DEL and every byte from 0x80 up are in every set; no add() call names C0Control,
    // so that set holds just these bytes.
    if (b < 0x20 || b > 0x7E) {
      table[b] = all;
    }
  }
  auto add = [&](std::string_view chars, std::initializer_list<EncodeSet> sets) {
    for (const char c : chars) {
      for (const EncodeSet s : sets) {
        table[static_cast<unsigned char>(c)] |= bit(s);
      }
    }
  };
  using enum EncodeSet;
  add(" \"<>", {Fragment, Query, SpecialQuery, Path, Userinfo, Component, FormUrlencoded});
  add("`", {Fragment, Path, Userinfo, Component, FormUrlencoded});
  add("#", {Query, SpecialQuery, Path, Userinfo, Component, FormUrlencoded});
  add("'", {SpecialQuery});
  add("?^{}", {Path, Userinfo, Component, FormUrlencoded});
  add("/:;=@[\\]|", {Userinfo, Component, FormUrlencoded});
  add("$%&+,", {Component, FormUrlencoded});
  add("!'()~", {FormUrlencoded});
  return table;
}

constexpr std::array<std::uint8_t, 256> kTable = build_table();
constexpr char kHex[] = "0123456789ABCDEF";

} // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (kTable[byte] & bit(set)) != 0;
}

// Unencoded bytes are copied as whole slices rather than one by one: with Path, "a b" appends "a",
// then "%20", then the final "b".
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set) {
  const std::uint8_t mask = bit(set);
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((kTable[b] & mask) == 0) {
      continue;
    }
    out.append(bytes.substr(run_start, i - run_start));
    // High nibble, then low nibble: 0x20 becomes "%20".
    const char escaped[3] = {'%', kHex[b >> 4], kHex[b & 0xF]};
    out.append(escaped, 3);
    run_start = i + 1;
  }
  out.append(bytes.substr(run_start));
}

std::string percent_encode(std::string_view bytes, EncodeSet set) {
  std::string out;
  out.reserve(bytes.size());
  percent_encode_append(out, bytes, set);
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Both digits must exist, so a trailing "%4" or "%" is copied unchanged.
    if (input[i] == '%' && i + 2 < input.size()) {
      const int hi = hex_digit_value(input[i + 1]);
      const int lo = hex_digit_value(input[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // For example "%2F" gives 2 * 16 + 15 = 47, the byte '/'.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(input[i]);
  }
  return out;
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

} // namespace fw::url
