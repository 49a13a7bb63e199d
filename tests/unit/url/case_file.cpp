/*
 * Loads URL test cases from JSON files and turns parse results into comparable JSON. Lone UTF-16
 * surrogate escapes are rewritten before parsing, so parsing does not fail on them. Each case is
 * read from input and base, or from their _base64 forms. parse_case parses the base first and
 * resolves the input against it. describe reduces a result to its component strings, or to a bare
 * failure marker.
 */
#include "tests/unit/url/case_file.h"

#include "framework/url/percent_encoding.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fw::url::testing {
namespace {

// Value of the \uXXXX escape at text[i] (text[i] == '\\'), or -1.
int escape_at(const std::string& text, std::size_t i) {
  // Needs six characters from i: backslash, u and four hex digits. Indexes past the end also give
  // -1.
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') {
    return -1;
  }
  int value = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int digit = hex_digit_value(text[k]);
    if (digit < 0) {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

std::string replace_lone_surrogate_escapes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != 'u') {
      out += text.substr(i, 2); // keep "\\" and "\"" pairs intact
      ++i;
      continue;
    }
    const int unit = escape_at(text, i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int next = escape_at(text, i + 6);
      // A high surrogate followed by a low one is a valid pair and is kept as its 12 characters.
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out += text.substr(i, 12);
        i += 11;
        continue;
      }
      // Lone surrogates of either half become U+FFFD; i += 5 plus the loop's ++i skips the
      // six-character escape.
      out += "\\uFFFD";
      i += 5;
      continue;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\uFFFD";
      i += 5;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string base64_decode(const std::string& text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) {
      continue; // padding and whitespace
    }
    // Six bits are added per alphabet character, and a byte is emitted whenever at least 8 are
    // pending. Four characters give 24 bits and three bytes, and leftover bits under 8 are
    // dropped.
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

std::optional<std::string> read_text(const nlohmann::json& c, const std::string& key) {
  // The _base64 form takes precedence over the plain key. A plain value that is not a string gives
  // nullopt.
  if (c.contains(key + "_base64")) {
    return base64_decode(c.at(key + "_base64").get<std::string>());
  }
  if (c.contains(key) && c.at(key).is_string()) {
    return c.at(key).get<std::string>();
  }
  return std::nullopt;
}

} // namespace

nlohmann::json load_json_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot read " + path);
  }
  std::stringstream content;
  content << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogate_escapes(content.str()));
}

std::vector<UrlCase> load_url_cases(const std::string& path) {
  std::vector<UrlCase> cases;
  for (const nlohmann::json& item : load_json_file(path)) {
    // Entries that are not objects are skipped.
    if (!item.is_object()) {
      continue;
    }
    // A missing input becomes an empty string, while a missing base stays empty, and the whole
    // entry is kept with the case.
    cases.push_back(UrlCase{read_text(item, "input").value_or(""), read_text(item, "base"), item});
  }
  return cases;
}

std::expected<Url, ParseError> parse_case(const UrlCase& c) {
  if (!c.base) {
    return parse(c.input);
  }
  const auto base = parse(*c.base);
  // A base that fails to parse is returned as the case's result, so the input is never parsed.
  if (!base) {
    return base;
  }
  return parse(c.input, &*base);
}

nlohmann::json describe(const std::expected<Url, ParseError>& result) {
  if (!result) {
    // Failures carry no components, only this marker.
    return {{"failure", true}};
  }
  const Url& url = *result;
  return {
      {"href", url.href()},
      {"protocol", url.protocol()},
      {"username", url.username()},
      {"password", url.password()},
      {"host", url.host_text()},
      {"hostname", url.hostname()},
      {"port", url.port_text()},
      {"pathname", url.pathname()},
      {"search", url.search()},
      {"hash", url.hash()},
      {"origin", url.origin().serialize()},
  };
}

} // namespace fw::url::testing
