#include "framework/http/response_head_parser.h"

#include <string>

namespace fw::http {
namespace {

constexpr bool is_whitespace(char c) noexcept {
  return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_whitespace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_whitespace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view strip_line_ending(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// "HTTP/1.1 200 OK", "HTTP/2 404": the three digits after the first space, or 0.
long status_of(std::string_view status_line) {
  const auto space = status_line.find(' ');
  if (space == std::string_view::npos || status_line.size() < space + 4) {
    return 0;
  }
  long status = 0;
  for (const char c : status_line.substr(space + 1, 3)) {
    if (c < '0' || c > '9') {
      return 0;
    }
    status = status * 10 + (c - '0');
  }
  return status;
}

} // namespace

std::optional<long> ResponseHeadParser::feed(std::string_view raw_line) {
  const std::string_view line = strip_line_ending(raw_line);
  if (line.empty()) {
    // End of a head; a stray empty line outside one ends nothing.
    if (!in_head_) {
      return std::nullopt;
    }
    in_head_ = false;
    return status_;
  }
  if (line.starts_with("HTTP/")) {
    fields_.clear();
    status_ = status_of(line);
    in_head_ = true;
    return std::nullopt;
  }
  if (is_whitespace(line.front())) {
    // Obsolete line folding (RFC 9112, section 5.2): the line continues the previous value.
    if (!fields_.empty()) {
      auto& value = fields_.back().second;
      const auto more = trim(line);
      if (!value.empty() && !more.empty()) {
        value += ' ';
      }
      value += more;
    }
    return std::nullopt;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    return std::nullopt; // not a field; nothing sensible to keep
  }
  fields_.emplace_back(std::string(trim(line.substr(0, colon))),
                       std::string(trim(line.substr(colon + 1))));
  return std::nullopt;
}

} // namespace fw::http
