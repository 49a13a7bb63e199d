#pragma once

// IPv4 hosts in every form the URL Standard accepts: 1 to 4 parts, each decimal, octal
// (leading 0) or hexadecimal (0x).
// Thread contract: pure functions, safe from any thread.

#include "framework/url/parse_error.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace fw::url::detail {

// The "ends in a number" test that decides whether a domain is parsed as IPv4.
[[nodiscard]] bool ends_in_a_number(std::string_view ascii_domain);

[[nodiscard]] std::expected<std::uint32_t, ParseErrorCode> parse_ipv4(std::string_view input);

[[nodiscard]] std::string serialize_ipv4(std::uint32_t address);

} // namespace fw::url::detail
