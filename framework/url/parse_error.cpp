/*
 * Maps each ParseErrorCode to a fixed English sentence; the returned views point at string
 * literals, so they stay valid for the whole run of the program.
 */
#include "framework/url/parse_error.h"

namespace fw::url {

std::string_view ParseError::message() const {
  switch (code) {
  case ParseErrorCode::MissingScheme:
    return "the URL has no scheme and there is no base URL to resolve it against";
  case ParseErrorCode::HostMissing:
    return "the URL needs a host but has none";
  case ParseErrorCode::InvalidPort:
    return "the port is not a number from 0 to 65535";
  case ParseErrorCode::ForbiddenHostCodePoint:
    return "the host contains a character that is not allowed in hosts";
  case ParseErrorCode::InvalidDomain:
    return "the domain name is not a valid internationalised domain name";
  case ParseErrorCode::InvalidIpv4:
    return "the host looks like an IPv4 address but is not a valid one";
  case ParseErrorCode::InvalidIpv6:
    return "the IPv6 address is not valid";
  }
  // Reached only for a value outside the listed enumerators, such as one produced by a cast.
  return "the URL is not valid";
}

} // namespace fw::url
