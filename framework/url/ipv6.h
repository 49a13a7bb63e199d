#pragma once

// IPv6 hosts: parsing with "::" compression and an embedded IPv4 tail, and the URL Standard's
// serialisation (lower-case hex, the first longest run of two or more zero pieces compressed).
// Thread contract: pure functions, safe from any thread.

#include "framework/url/parse_error.h"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace fw::url::detail {

using Ipv6Pieces = std::array<std::uint16_t, 8>;

// `input` is the text between the brackets.
[[nodiscard]] std::expected<Ipv6Pieces, ParseErrorCode> parse_ipv6(std::string_view input);

// Without the brackets.
[[nodiscard]] std::string serialize_ipv6(const Ipv6Pieces& address);

} // namespace fw::url::detail
