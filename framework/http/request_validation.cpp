/*
 * Checks a Request before it reaches libcurl. The method and every header name must be non-empty
 * runs of token characters, and no header value may hold CR, LF or NUL. GET and HEAD must have an
 * empty body, and the URL must be non-empty. The first broken rule returns a Failure of kind Other
 * that names it.
 */
#include "framework/http/request_validation.h"

#include <algorithm>
#include <string>

namespace fw::http::detail {
namespace {

constexpr bool is_tchar(char c) noexcept {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return true;
  }
  // These are the fifteen symbols a token allows besides letters and digits; space, colon and
  // separators such as "(" are absent, so they fail.
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::unexpected<Failure> invalid(std::string description) {
  return std::unexpected(Failure{FailureKind::Other, std::move(description)});
}

} // namespace

bool is_token(std::string_view text) noexcept {
  // An empty method or field name is not a token, even though all_of holds on an empty range.
  return !text.empty() && std::ranges::all_of(text, is_tchar);
}

bool is_safe_field_value(std::string_view text) noexcept {
  return std::ranges::none_of(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

std::expected<void, Failure> validate(const Request& request) {
  if (!is_token(request.method)) {
    return invalid("invalid request method \"" + request.method + "\"");
  }
  if ((request.method == "GET" || request.method == "HEAD") && !request.body.empty()) {
    return invalid(request.method + " requests carry no body");
  }
  if (request.url.empty()) {
    return invalid("empty request URL");
  }
  // Fields are checked in order and the first bad one ends validation; for example, a name "X Y"
  // fails on its space before any later field is looked at.
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name)) {
      return invalid("invalid request header name \"" + name + "\"");
    }
    if (!is_safe_field_value(value)) {
      return invalid("request header \"" + name + "\" has a line break or NUL in its value");
    }
  }
  return {};
}

} // namespace fw::http::detail
