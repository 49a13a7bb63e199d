/*
 * Checks, repairs, decodes and encodes UTF-8 byte strings. Everything goes through
 * sequence_length, which reports either the length of a well-formed sequence or, for an ill-formed
 * one, how many bytes to replace. is_valid skips ASCII runs eight bytes at a time and stops at the
 * first ill-formed sequence. replace_invalid and decode write one U+FFFD for each maximal
 * ill-formed subpart, so they split bad input the same way. append and encode do the reverse,
 * turning code points into one to four bytes.
 */
#include "framework/url/utf8.h"

#include <cstdint>
#include <cstring>

namespace fw::url::utf8 {
namespace {

// replace_invalid appends this once for each maximal ill-formed subpart.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `i`, or 0 when it is ill-formed. `maximal`
// receives the length of the maximal subpart to replace by one U+FFFD (at least 1).
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& maximal) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t lead = byte(i);
  maximal = 1;
  if (lead < 0x80) {
    return 1;
  }
  // The first continuation byte must fall in [lower, upper]. Every later one must be in 80..BF.
  std::size_t need = 0;
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    // E0 needs A0 or above, which refuses overlong forms. ED is capped at 9F, which refuses
    // surrogates.
    if (lead == 0xE0) {
      lower = 0xA0;
    } else if (lead == 0xED) {
      upper = 0x9F;
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    // F0 needs 90 or above, which refuses overlong forms. F4 is capped at 8F, which keeps code
    // points at or below U+10FFFF.
    if (lead == 0xF0) {
      lower = 0x90;
    } else if (lead == 0xF4) {
      upper = 0x8F;
    }
  } else {
    // Bytes 80..C1 and F5..FF never start a sequence, so maximal stays 1.
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    // A sequence cut off at the end replaces the lead plus the valid continuation bytes seen so
    // far. For example, a trailing E2 82 fails at k=2 and gives maximal 2, so it becomes one
    // U+FFFD.
    if (i + k >= s.size()) {
      maximal = k;
      return 0;
    }
    const std::uint8_t b = byte(i + k);
    // For E0 80, k=1 finds 80 below A0 and gives maximal 1. The lead and the 80 then each become
    // their own U+FFFD.
    if (b < lower || b > upper) {
      maximal = k;
      return 0;
    }
    lower = 0x80;
    upper = 0xBF;
  }
  return need + 1;
}

} // namespace

bool is_valid(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Skip eight ASCII bytes at a time.
    while (i + 8 <= bytes.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + i, 8);
      if ((word & 0x8080808080808080ULL) != 0) {
        break;
      }
      i += 8;
    }
    if (i >= bytes.size()) {
      break;
    }
    // ASCII runs are by far the common case.
    if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t maximal = 0;
    const std::size_t n = sequence_length(bytes, i, maximal);
    if (n == 0) {
      return false;
    }
    i += n;
  }
  return true;
}

std::string replace_invalid(std::string_view bytes) {
  std::string out;
  // Each replacement turns one or more bytes into three, so the output can still outgrow this
  // reservation.
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t maximal = 0;
    const std::size_t n = sequence_length(bytes, i, maximal);
    if (n == 0) {
      out += kReplacement;
      // maximal is at least 1, so the loop always moves forward.
      i += maximal;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::u32string decode(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t maximal = 0;
    const std::size_t n = sequence_length(bytes, i, maximal);
    if (n == 0) {
      // Ill-formed input is replaced here just as replace_invalid would replace it.
      out.push_back(U'\uFFFD');
      i += maximal;
      continue;
    }
    const auto b = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<std::uint8_t>(bytes[i + k]));
    };
    char32_t cp = 0;
    switch (n) {
    case 1:
      cp = b(0);
      break;
    case 2:
      // The masks strip the lead and continuation markers. For C3 A9, (03<<6)|29 gives U+00E9.
      cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
      break;
    case 3:
      cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
      break;
    default:
      cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
      break;
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

void append(std::string& out, char32_t cp) {
  // The range decides the length. U+00E9 becomes C0|03 = C3, then 80|29 = A9.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encode(std::u32string_view code_points) {
  std::string out;
  // This reserves one byte per code point, which is only a lower bound.
  out.reserve(code_points.size());
  for (const char32_t cp : code_points) {
    append(out, cp);
  }
  return out;
}

} // namespace fw::url::utf8
