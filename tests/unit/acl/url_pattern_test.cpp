/*
 * Table-driven tests for url_pattern_matches, which decides whether a URL falls under an access
 * pattern made of a scheme, a host (optionally led by a *. wildcard), an optional port and a path
 * glob. Each TEST passes rows of pattern, URL and expected answer to expect_table, which checks
 * every row and prints the failing pair. The rows show that both sides are parsed and normalised
 * before comparison: default ports, host case, alternative IP spellings, backslashes and dot
 * segments are all resolved first. User information, other schemes and malformed patterns never
 * match.
 */
#include "framework/core/acl.h"

#include <gtest/gtest.h>

namespace fw::acl {
namespace {

// One row: the pattern, the URL tested against it, and whether url_pattern_matches must return
// true.
struct Case {
  std::string_view pattern;
  std::string_view url;
  bool matches;
};

// Checks every row rather than stopping at the first failure, so one run reports all mismatches
// with their pattern and URL.
void expect_table(const std::vector<Case>& cases) {
  for (const auto& c : cases)
    EXPECT_EQ(url_pattern_matches(c.pattern, c.url), c.matches) << c.pattern << " vs " << c.url;
}

// Shared pattern for any path on the HTTPS origin with its default port; most rows below test URLs
// against it.
constexpr std::string_view kApp = "https://app.example.com/*";

TEST(UrlPattern, OriginAndPort) {
  expect_table({
      {kApp, "https://app.example.com", true},
      {kApp, "https://app.example.com/", true},
      {kApp, "https://app.example.com/a/b?x=1#frag", true},
      {kApp, "https://app.example.com:443/x", true},
      {"https://app.example.com:443/*", "https://app.example.com/x", true},
      {kApp, "https://app.example.com:8443/x", false},
      {kApp, "http://app.example.com/x", false},
      {kApp, "wss://app.example.com/x", false},
      {"http://127.0.0.2:8080/*", "http://127.0.0.2:8080/path", true},
      {"http://127.0.0.2:8080/*", "http://127.0.0.2/path", false},
      {"http://127.0.0.2:8080/*", "http://127.0.0.2:8081/path", false},
      {"http://127.0.0.2:8080/*", "http://127.0.0.3:8080/path", false},
      // Another spelling of the same IPv4 address.
      {"http://127.0.0.2:8080/*", "http://0x7f.0.0.2:8080/", true},
      {"http://[::1]:8080/*", "http://[0:0::1]:8080/a", true},
  });
}

// Host letters compare case-insensitively, a trailing dot makes a different host, and a longer
// host that merely starts with the pattern's host is refused. An international host in the pattern
// matches its xn-- form in the URL and the other way round, with case folded, but a similar plain
// ASCII host does not.
TEST(UrlPattern, HostNormalisation) {
  expect_table({
      {kApp, "https://APP.Example.COM/x", true},
      {"https://APP.example.com/*", "https://app.example.com/x", true},
      {kApp, "https://app.example.com./x", false},
      {kApp, "https://evil.example.com/x", false},
      {kApp, "https://app.example.com.evil.test/x", false},
      // Backslashes are path separators in special URLs.
      {kApp, "https:\\\\app.example.com\\x", true},
      {"https://b\xc3\xbc"
       "cher.example/*",
       "https://xn--bcher-kva.example/x", true},
      {"https://xn--bcher-kva.example/*",
       "https://B\xc3\x9c"
       "CHER.example/",
       true},
      {"https://xn--bcher-kva.example/*", "https://bucher.example/", false},
  });
}

// The *. wildcard needs at least one label before the suffix, at any depth: the bare suffix fails,
// as do a host that only ends in the same letters without the dot and a host that continues past
// the suffix.
TEST(UrlPattern, Subdomains) {
  constexpr std::string_view kAny = "https://*.example.com/*";
  expect_table({
      {kAny, "https://a.example.com/", true},
      {kAny, "https://a.b.example.com/x", true},
      {kAny, "https://A.EXAMPLE.com/", true},
      {kAny, "https://example.com/", false},
      {kAny, "https://badexample.com/", false},
      {kAny, "https://a.example.com.evil.test/", false},
      {kAny, "http://a.example.com/", false},
  });
}

// Any user name or password, even an empty one, refuses the match. So do other schemes, including
// a blob URL that carries the allowed origin inside it, and text that does not parse, empty text
// included.
TEST(UrlPattern, RefusesUserInformationAndOtherSchemes) {
  expect_table({
      {kApp, "https://user:pw@app.example.com/x", false},
      {kApp, "https://user@app.example.com/x", false},
      {kApp, "https://:pw@app.example.com/x", false},
      {kApp, "blob:https://app.example.com/6c1d-42", false},
      {kApp, "about:blank", false},
      {kApp, "data:text/html,hi", false},
      {kApp, "not a url", false},
      {kApp, "", false},
  });
}

TEST(UrlPattern, PathGlob) {
  expect_table({
      {"https://app.example.com/app/*", "https://app.example.com/app/x/y", true},
      {"https://app.example.com/app/*", "https://app.example.com/app/", true},
      {"https://app.example.com/app/*", "https://app.example.com/app", false},
      {"https://app.example.com/app/*", "https://app.example.com/other", false},
      // Dot segments are resolved before matching.
      {"https://app.example.com/app/*", "https://app.example.com/app/../secret", false},
      {"https://app.example.com/app/*", "https://app.example.com/app/%2e%2e/secret", false},
      {"https://app.example.com/index.html", "https://app.example.com/index.html?x#y", true},
      {"https://app.example.com/index.html", "https://app.example.com/index.htm", false},
      {"https://app.example.com/*.js", "https://app.example.com/a/b.js", true},
      {"https://app.example.com", "https://app.example.com/", true},
      {"https://app.example.com", "https://app.example.com/x", false},
  });
}

// A pattern that fails to parse matches nothing, even the URL it looks closest to: a missing
// scheme or host, user information, a wildcard in front of an IP address, or a port above 65535.
TEST(UrlPattern, MalformedPatternsMatchNothing) {
  expect_table({
      {"", "https://app.example.com/", false},
      {"app.example.com/*", "https://app.example.com/", false},
      {"https:///*", "https://app.example.com/", false},
      {"https://user@app.example.com/*", "https://app.example.com/", false},
      {"https://*.127.0.0.1/*", "https://1.127.0.0.1/", false},
      {"https://app.example.com:99999/*", "https://app.example.com/", false},
  });
}

} // namespace
} // namespace fw::acl
