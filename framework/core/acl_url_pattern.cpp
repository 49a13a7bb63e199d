#include "framework/core/acl.h"
#include "framework/core/glob_match.h"
#include "framework/url/url.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fw::acl {
namespace {

constexpr std::string_view kSchemeSeparator = "://";
constexpr std::string_view kAnySubdomain = "*.";

struct UrlPattern {
  std::string scheme;
  // "*.example.com": any subdomain of `host`, not `host` itself.
  bool any_subdomain = false;
  std::string host;
  std::optional<std::uint16_t> port;
  std::string path_glob;
};

// Reads "scheme://[*.]host[:port]/path-glob". The pattern goes through the same URL parser as
// the page URL, so scheme, host (case, IDNA, IP forms), default port and path encoding are
// compared in one normal form.
std::optional<UrlPattern> parse_pattern(std::string_view pattern) {
  const auto separator = pattern.find(kSchemeSeparator);
  if (separator == std::string_view::npos)
    return std::nullopt;
  std::string_view rest = pattern.substr(separator + kSchemeSeparator.size());
  const bool any_subdomain = rest.starts_with(kAnySubdomain);
  if (any_subdomain)
    rest.remove_prefix(kAnySubdomain.size());
  const std::string_view authority = rest.substr(0, rest.find('/'));
  // Patterns name a host, never credentials, and a query or fragment has no place before the
  // path.
  if (authority.empty() || authority.find_first_of("@?#\\") != std::string_view::npos)
    return std::nullopt;

  std::string normalisable(pattern.substr(0, separator + kSchemeSeparator.size()));
  normalisable += rest;
  const auto parsed = fw::url::parse(normalisable);
  if (!parsed)
    return std::nullopt;
  const auto& host = parsed->host();
  if (!host)
    return std::nullopt;
  if (any_subdomain && host->kind() != fw::url::Host::Kind::Domain)
    return std::nullopt;
  UrlPattern result{std::string(parsed->scheme()), any_subdomain, host->serialize(), parsed->port(),
                    std::string(parsed->pathname())};
  if (result.host.empty())
    return std::nullopt;
  return result;
}

bool host_matches(const UrlPattern& pattern, std::string_view host) {
  if (!pattern.any_subdomain)
    return host == pattern.host;
  return host.size() > pattern.host.size() + 1 && host.ends_with(pattern.host) &&
         host[host.size() - pattern.host.size() - 1] == '.';
}

} // namespace

bool url_pattern_matches(std::string_view pattern, std::string_view url) {
  const auto expected = parse_pattern(pattern);
  if (!expected)
    return false;
  const auto page = fw::url::parse(url);
  if (!page)
    return false;
  // Credentials in a page URL are a phishing pattern; such a page never borrows an origin's
  // rights.
  if (!page->username().empty() || !page->password().empty())
    return false;
  const auto& host = page->host();
  if (!host || page->scheme() != expected->scheme)
    return false;
  if (!host_matches(*expected, host->serialize()) || page->port() != expected->port)
    return false;
  // The query and fragment take no part: only the path is matched.
  return glob_matches(expected->path_glob, page->pathname(), QuestionMark::Literal);
}

} // namespace fw::acl
