#pragma once

// Percent-encoding and -decoding with the WHATWG URL Standard's encode sets.
// Thread contract: pure functions, safe from any thread.

#include <string>
#include <string_view>

namespace fw::url {

// Each set contains the one before it in this list, except that Query, SpecialQuery and Fragment
// all build directly on C0Control, as in the URL Standard.
enum class EncodeSet {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
  Component,
  FormUrlencoded,
};

// True when `byte` must be written as %XX in a component using `set`. Every byte >= 0x80 is in
// every set, so encoding UTF-8 byte by byte matches encoding code point by code point.
[[nodiscard]] bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `bytes` to `out`, writing bytes of `set` as "%" and two upper-case hex digits.
// The value of an ASCII hex digit, or -1 for any other byte.
int hex_digit_value(char c);

void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set);

[[nodiscard]] std::string percent_encode(std::string_view bytes, EncodeSet set);

// Replaces each "%" followed by two hex digits by the byte they spell; any other "%" stays.
[[nodiscard]] std::string percent_decode(std::string_view input);

} // namespace fw::url
