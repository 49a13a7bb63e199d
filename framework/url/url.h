#pragma once

// WHATWG URL Standard URLs: parsing (with an optional base), the component accessors and
// getters of the standard's URL API, href serialisation and origins.
// Thread contract: parse() is safe from any thread; a Url is an immutable value once parsed.

#include "framework/url/host.h"
#include "framework/url/origin.h"
#include "framework/url/parse_error.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::url {

class Url;

// The basic URL parser. `input` is any byte string: ill-formed UTF-8 is read as U+FFFD, as a
// browser's UTF-8 decoder would. Never throws; a failure is a ParseError.
[[nodiscard]] std::expected<Url, ParseError> parse(std::string_view input,
                                                   const Url* base = nullptr);

class Url {
public:
  [[nodiscard]] const std::string& scheme() const { return scheme_; } // lower case, no ':'
  [[nodiscard]] const std::string& username() const { return username_; }
  [[nodiscard]] const std::string& password() const { return password_; }
  [[nodiscard]] bool has_password() const { return !password_.empty(); }
  [[nodiscard]] const std::optional<Host>& host() const { return host_; }
  // Only an explicit port that is not the scheme's default (the parser drops the default).
  [[nodiscard]] std::optional<std::uint16_t> port() const { return port_; }
  // The explicit port, else the scheme's default port, else 0.
  [[nodiscard]] std::uint16_t port_or_default() const;
  [[nodiscard]] bool has_opaque_path() const { return opaque_path_.has_value(); }
  // Path segments; empty when the path is opaque.
  [[nodiscard]] const std::vector<std::string>& path_segments() const { return path_; }
  [[nodiscard]] const std::optional<std::string>& query() const { return query_; }
  [[nodiscard]] const std::optional<std::string>& fragment() const { return fragment_; }
  [[nodiscard]] bool is_special() const;

  // The URL serialiser, fragment included.
  [[nodiscard]] std::string href() const;
  // The URL API's getters.
  [[nodiscard]] std::string protocol() const;  // "https:"
  [[nodiscard]] std::string host_text() const; // "host:port"
  [[nodiscard]] std::string hostname() const;
  [[nodiscard]] std::string port_text() const; // "" when no explicit port
  [[nodiscard]] std::string pathname() const;
  [[nodiscard]] std::string search() const; // "" or "?query"
  [[nodiscard]] std::string hash() const;   // "" or "#fragment"

  [[nodiscard]] Origin origin() const;

  // Field-by-field equality (what href equality means).
  bool operator==(const Url&) const = default;

private:
  friend class UrlParser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<Host> host_;
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_;
  std::optional<std::string> opaque_path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Default port of a special scheme ("http" -> 80); std::nullopt for "file" and other schemes.
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view scheme);

[[nodiscard]] bool is_special_scheme(std::string_view scheme);

} // namespace fw::url
