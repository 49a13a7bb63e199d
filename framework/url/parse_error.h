#pragma once

// Why a URL (or a host inside one) did not parse.
// Thread contract: plain values, safe to share once built.

#include <string_view>

namespace fw::url {

enum class ParseErrorCode {
  MissingScheme, // relative input without a usable base
  HostMissing,   // a special URL or credentials without a host
  InvalidPort,   // non-digit or above 65535
  ForbiddenHostCodePoint,
  InvalidDomain, // domain to ASCII failed
  InvalidIpv4,
  InvalidIpv6,
};

struct ParseError {
  ParseErrorCode code;

  // A short English sentence for logs and error dialogs.
  [[nodiscard]] std::string_view message() const;
  bool operator==(const ParseError&) const = default;
};

} // namespace fw::url
