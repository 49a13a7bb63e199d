#pragma once

// Reading URL test cases from JSON and describing parse results as JSON, shared by url_driver
// and the conformance tests.
//
// Case files are arrays whose string items are comments and whose object items are cases with
// "input" and optional "base" (null or absent for none). Inputs that are not valid UTF-8 are
// written as "input_base64" / "base_base64". Escaped lone surrogates ("\ud800"), which JSON
// allows but UTF-8 cannot hold, are read as U+FFFD, as a browser's USVString conversion does.

#include "framework/url/url.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace fw::url::testing {

struct UrlCase {
  std::string input;
  std::optional<std::string> base;
  nlohmann::json raw; // the whole case object, expectations included
};

// Throws std::runtime_error on unreadable files or malformed JSON (test-only code).
[[nodiscard]] nlohmann::json load_json_file(const std::string& path);

[[nodiscard]] std::vector<UrlCase> load_url_cases(const std::string& path);

// Parses `input` against `base` (when given); a base that fails makes the case fail.
[[nodiscard]] std::expected<Url, ParseError> parse_case(const UrlCase& c);

// {"failure": true} or href, protocol, username, password, host, hostname, port, pathname,
// search, hash and origin, as the URL API reports them.
[[nodiscard]] nlohmann::json describe(const std::expected<Url, ParseError>& result);

} // namespace fw::url::testing
