/*
 * Parses and writes IPv4 addresses for hosts. ends_in_a_number decides from the last dot-separated
 * part whether a domain must be treated as an address. parse_ipv4 then splits it into at most four
 * parts, reads each with parse_ipv4_number in decimal, octal or hex, and packs them into 32 bits.
 * serialize_ipv4 writes the dotted-decimal form.
 */
#include "framework/url/ipv4.h"

#include <array>
#include <optional>

namespace fw::url::detail {
namespace {

// Anything above this is out of range for every position, so parsing saturates here instead of
// overflowing on long digit strings.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// The IPv4 number parser; std::nullopt is failure.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // Empty parts fail, so "1..2" is rejected.
  if (input.empty()) {
    return std::nullopt;
  }
  int radix = 10;
  // "0x" or "0X" selects base 16, and a longer string starting with "0" selects base 8. So "010"
  // is 8, "0" alone is decimal zero, and "0x" alone leaves no digits and yields 0.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    }
    // A digit too large for the radix fails, e.g. "9" in octal "09".
    if (digit < 0 || digit >= radix) {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // The saturated value stays above 2^32, so parse_ipv4 rejects it for every part count.
    if (value > kSaturated) {
      value = kSaturated;
    }
  }
  return value;
}

} // namespace

bool ends_in_a_number(std::string_view domain) {
  if (domain.empty()) {
    return false;
  }
  // One trailing dot is ignored, matching parse_ipv4.
  if (domain.back() == '.') {
    domain.remove_suffix(1);
    if (domain.empty()) {
      // "." splits into two empty parts; removing the trailing one leaves an empty last part.
      return false;
    }
  }
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) {
    return false;
  }
  bool all_digits = true;
  for (const char c : last) {
    if (c < '0' || c > '9') {
      all_digits = false;
      break;
    }
  }
  // An all-digit last part counts even when it is not a valid number, e.g. "09", so parse_host
  // reports an IPv4 failure for it; "example.0x1f" counts through the number parser.
  return all_digits || parse_ipv4_number(last).has_value();
}

std::expected<std::uint32_t, ParseErrorCode> parse_ipv4(std::string_view input) {
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  if (!input.empty() && input.back() == '.') {
    input.remove_suffix(1); // one trailing dot is tolerated
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Checked before parsing, so a fifth part fails.
    if (count == numbers.size()) {
      return std::unexpected(ParseErrorCode::InvalidIpv4);
    }
    const std::optional<std::uint64_t> number = parse_ipv4_number(part);
    if (!number) {
      return std::unexpected(ParseErrorCode::InvalidIpv4);
    }
    numbers[count++] = *number;
    if (dot == std::string_view::npos) {
      break;
    }
    start = dot + 1;
  }
  // Every part except the last must fit in one byte.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) {
      return std::unexpected(ParseErrorCode::InvalidIpv4);
    }
  }
  const std::uint64_t last = numbers[count - 1];
  // The last part fills the bytes the others leave: with 3 parts it must be below 2^16, and
  // "192.168.1" packs to (192<<24) + (168<<16) + 1.
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) {
    return std::unexpected(ParseErrorCode::InvalidIpv4);
  }
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  out.reserve(15);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) {
      out.push_back('.');
    }
  }
  return out;
}

} // namespace fw::url::detail
