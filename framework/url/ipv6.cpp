/*
 * Parses the text between the brackets of an IPv6 host into eight 16-bit pieces and writes pieces
 * back in shortest form. The parser walks the input with one pointer and a piece index, and
 * remembers where a "::" occurred. It accepts a dotted IPv4 tail for the last two pieces, and
 * finally shifts the pieces after "::" to the end. The serialiser compresses the longest zero run
 * and drops leading zeros.
 */
#include "framework/url/ipv6.h"

#include "framework/url/percent_encoding.h"

#include <optional>

namespace fw::url::detail {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

} // namespace

std::expected<Ipv6Pieces, ParseErrorCode> parse_ipv6(std::string_view input) {
  const auto fail = std::unexpected(ParseErrorCode::InvalidIpv6);
  Ipv6Pieces address{};
  std::size_t piece_index = 0;
  // Piece index at which "::" was seen; the zero run is produced later by moving the pieces after
  // it to the end.
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // at() reads NUL past the end, so lookahead needs no separate bounds check.
  const auto at = [&](std::size_t i) -> char { return i < input.size() ? input[i] : '\0'; };
  const auto at_end = [&](std::size_t i) { return i >= input.size(); };

  // A leading ":" must be "::"; both colons are consumed and compress becomes 1.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') {
      return fail;
    }
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (!at_end(pointer)) {
    if (piece_index == 8) {
      return fail;
    }
    // A colon at the start of a piece is the second of "::", since the first was consumed after
    // the previous piece; a second "::" fails.
    if (input[pointer] == ':') {
      if (compress) {
        return fail;
      }
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // Up to four hex digits; a fifth fails below because it is neither ":" nor ".".
    while (length < 4 && !at_end(pointer) && hex_digit_value(input[pointer]) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_digit_value(input[pointer]));
      ++pointer;
      ++length;
    }
    // A "." after digits means those digits began a dotted IPv4 tail, so the pointer is rewound to
    // reread them in decimal; the tail needs two free pieces.
    if (at(pointer) == '.' && !at_end(pointer)) {
      // Embedded IPv4 tail: needs room for two pieces.
      if (length == 0) {
        return fail;
      }
      pointer -= length;
      if (piece_index > 6) {
        return fail;
      }
      int numbers_seen = 0;
      while (!at_end(pointer)) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (input[pointer] == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return fail;
          }
        }
        if (at_end(pointer) || !is_digit(input[pointer])) {
          return fail;
        }
        while (!at_end(pointer) && is_digit(input[pointer])) {
          const unsigned number = static_cast<unsigned>(input[pointer] - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return fail; // leading zero
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) {
            return fail;
          }
          ++pointer;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) {
          ++piece_index;
        }
      }
      if (numbers_seen != 4) {
        return fail;
      }
      break;
    }
    // A colon after a piece must be followed by more input, so a single trailing ":" fails.
    if (at(pointer) == ':' && !at_end(pointer)) {
      ++pointer;
      if (at_end(pointer)) {
        return fail;
      }
    } else if (!at_end(pointer)) {
      return fail;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // Swaps the pieces after compress to the end, from the back, leaving zeros between. "1::2"
  // parses to 1 at index 0 and 2 at index 2 with compress 2, and the swap moves 2 to index 7.
  // Without "::", exactly eight pieces are required.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return fail;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Pieces& address) {
  // Find the first longest run of zero pieces of length two or more.
  std::size_t best_start = 8;
  // Starting at 1 means a single zero piece is never compressed, and the strict ">" keeps the
  // first of equally long runs.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) {
      ++j;
    }
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(39);
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) {
      continue;
    }
    ignore0 = false;
    // The piece before the run already wrote its ":", so only a run at index 0 needs "::";
    // [1,0,0,0,0,0,0,2] gives "1::2", and all zeros give "::".
    if (i == best_start) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (piece >> shift) & 0xF;
      if (nibble != 0 || started || shift == 0) {
        out.push_back(kHex[nibble]);
        started = true;
      }
    }
    if (i != 7) {
      out.push_back(':');
    }
  }
  return out;
}

} // namespace fw::url::detail
