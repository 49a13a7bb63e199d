#pragma once

// The URL Standard's "domain to ASCII": UTS 46 ToASCII with non-transitional processing,
// CheckBidi and CheckJoiners on, and (unless strict) CheckHyphens, UseSTD3ASCIIRules and
// VerifyDnsLength off. See framework/url/README.md for how libidn2 is used and what is done
// around it.
// Thread contract: safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace fw::url {

enum class DomainStrictness {
  Lenient, // what URL parsing uses
  Strict,  // also hyphen rules, STD3 ASCII rules and DNS lengths
};

// `domain` is UTF-8 (ill-formed sequences count as U+FFFD, which is disallowed). Returns the
// lower-case ASCII form, or std::nullopt when the domain is not valid, including when the result
// would hold a forbidden domain code point or be empty.
[[nodiscard]] std::optional<std::string>
domain_to_ascii(std::string_view domain, DomainStrictness strictness = DomainStrictness::Lenient);

// The forbidden domain code points: C0 controls, space, DEL and "#%/:<>?@[\]^|".
[[nodiscard]] bool is_forbidden_domain_code_point(unsigned char c);

// The forbidden host code points (the domain set without C0 controls other than NUL, tab, LF and
// CR, without "%" and without DEL).
[[nodiscard]] bool is_forbidden_host_code_point(unsigned char c);

} // namespace fw::url
