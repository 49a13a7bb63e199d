#pragma once

// application/x-www-form-urlencoded parsing and serialisation (URL Standard section 5).
// Thread contract: pure functions, safe from any thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw::url {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Name/value pairs in input order. "+" reads as a space, %XX sequences are decoded, and bytes that
// are not UTF-8 become U+FFFD. Never fails.
[[nodiscard]] FormPairs parse_form_urlencoded(std::string_view input);

// "name=value" pairs joined by "&", each side encoded with form_urlencode.
[[nodiscard]] std::string serialize_form_urlencoded(const FormPairs& pairs);

// One name or value: ASCII letters, digits and "*-._" unchanged, space as "+", every other byte
// as "%" and two upper-case hex digits.
[[nodiscard]] std::string form_urlencode(std::string_view text);

} // namespace fw::url
