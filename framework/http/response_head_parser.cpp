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

} // namespace

void ResponseHeadParser::feed(std::string_view raw_line) {
  const std::string_view line = strip_line_ending(raw_line);
  if (line.empty()) {
    return; // end of a head
  }
  if (line.starts_with("HTTP/")) {
    fields_.clear();
    return;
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
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    return; // not a field; nothing sensible to keep
  }
  fields_.emplace_back(std::string(trim(line.substr(0, colon))),
                       std::string(trim(line.substr(colon + 1))));
}

} // namespace fw::http
