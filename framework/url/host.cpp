/*
 * Turns host text into a Host value and back. parse_host picks the kind by shape: bracketed text
 * goes to the IPv6 parser, opaque syntax goes to parse_opaque_host, and special syntax goes to
 * domain_to_ascii, then to the IPv4 parser when the converted name ends in a number. serialize()
 * writes each kind back, using the IPv4 and IPv6 serialisers for addresses and text() for names.
 */
#include "framework/url/host.h"

#include "framework/url/idna.h"
#include "framework/url/ipv4.h"
#include "framework/url/ipv6.h"
#include "framework/url/percent_encoding.h"

namespace fw::url {
namespace {

// Returned by reference from text() for kinds with no text, so it needs static storage that
// outlives every Host.
const std::string kNoText;

// Rejects any forbidden host code point, gives the empty host for empty input, and otherwise
// percent-encodes C0 controls; "%" is not forbidden here, so escapes already in the input pass
// through unchanged.
std::expected<Host, ParseErrorCode> parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected(ParseErrorCode::ForbiddenHostCodePoint);
    }
  }
  if (input.empty()) {
    return Host{Host::Empty{}};
  }
  return Host{Host::Opaque{percent_encode(input, EncodeSet::C0Control)}};
}

} // namespace

const std::string& Host::text() const {
  if (const auto* domain = std::get_if<Domain>(&value)) {
    return domain->ascii;
  }
  if (const auto* opaque = std::get_if<Opaque>(&value)) {
    return opaque->text;
  }
  return kNoText;
}

std::string Host::serialize() const {
  switch (kind()) {
  case Kind::IPv4:
    return detail::serialize_ipv4(std::get<IPv4>(value).address);
  case Kind::IPv6: {
    std::string out = "[";
    out += detail::serialize_ipv6(std::get<IPv6>(value).pieces);
    out += ']';
    return out;
  }
  case Kind::Domain:
  case Kind::Opaque:
    return text();
  case Kind::Empty:
    break;
  }
  return {};
}

std::expected<Host, ParseErrorCode> parse_host(std::string_view input, HostSyntax syntax) {
  // Bracketed input is IPv6 for either syntax; "[" alone, or anything not closed by "]", fails
  // before the inner text is parsed.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') {
      return std::unexpected(ParseErrorCode::InvalidIpv6);
    }
    auto pieces = detail::parse_ipv6(input.substr(1, input.size() - 2));
    if (!pieces) {
      return std::unexpected(pieces.error());
    }
    return Host{Host::IPv6{*pieces}};
  }
  if (syntax == HostSyntax::Opaque) {
    return parse_opaque_host(input);
  }
  if (input.empty()) {
    return std::unexpected(ParseErrorCode::HostMissing);
  }
  // domain_to_ascii reads the decoded bytes as UTF-8, replacing ill-formed sequences by U+FFFD,
  // which it then rejects.
  std::optional<std::string> ascii = input.find('%') == std::string_view::npos
                                         ? domain_to_ascii(input)
                                         : domain_to_ascii(percent_decode(input));
  if (!ascii) {
    return std::unexpected(ParseErrorCode::InvalidDomain);
  }
  // The IPv4 test runs on the converted form, so "0X7F.0.0.1" is first lower-cased to "0x7f.0.0.1"
  // and then parses to 0x7F000001; once the last label looks numeric, a failed IPv4 parse is an
  // error and the name is never kept as a domain.
  if (detail::ends_in_a_number(*ascii)) {
    auto address = detail::parse_ipv4(*ascii);
    if (!address) {
      return std::unexpected(address.error());
    }
    return Host{Host::IPv4{*address}};
  }
  return Host{Host::Domain{std::move(*ascii)}};
}

} // namespace fw::url
