// The web-platform-tests URL parsing (urltestdata.json) and host (toascii.json) cases, each
// checked component by component against what browsers are required to produce.

#include "framework/url/url.h"
#include "tests/unit/url/case_file.h"

#include <gtest/gtest.h>
#include <string>

namespace fw::url {
namespace {

const std::string kWptDir = URL_WPT_DIR;

TEST(WptUrlTestData, EveryCaseMatches) {
  const auto cases = testing::load_url_cases(kWptDir + "/urltestdata.json");
  ASSERT_GT(cases.size(), 800u);
  int passed = 0;
  for (const auto& c : cases) {
    const nlohmann::json actual = testing::describe(testing::parse_case(c));
    const nlohmann::json& expected = c.raw;
    bool ok = true;
    if (expected.value("failure", false)) {
      ok = actual.contains("failure");
    } else if (actual.contains("failure")) {
      ok = false;
    } else {
      for (const char* key : {"href", "protocol", "username", "password", "host", "hostname",
                              "port", "pathname", "search", "hash", "origin"}) {
        if (expected.contains(key) && expected[key].is_string() && expected[key] != actual[key]) {
          ok = false;
        }
      }
    }
    if (ok) {
      ++passed;
    } else {
      ADD_FAILURE() << "input " << nlohmann::json(c.input).dump() << " base "
                    << (c.base ? nlohmann::json(*c.base).dump() : "null") << "\n  expected "
                    << expected.dump() << "\n  actual   " << actual.dump();
    }
  }
  std::cout << "urltestdata.json: " << passed << " of " << cases.size() << " cases pass\n";
}

TEST(WptToAscii, EveryCaseMatchesThroughTheUrlParser) {
  const nlohmann::json cases = testing::load_json_file(kWptDir + "/toascii.json");
  int total = 0;
  int passed = 0;
  for (const nlohmann::json& c : cases) {
    if (!c.is_object()) {
      continue;
    }
    ++total;
    const std::string input = c["input"].get<std::string>();
    const auto url = parse("https://" + input + "/x");
    bool ok = false;
    std::string actual = "failure";
    if (url) {
      actual = url->hostname();
      ok = c["output"].is_string() && url->hostname() == c["output"].get<std::string>() &&
           url->host_text() == url->hostname() && url->pathname() == "/x";
    } else {
      ok = c["output"].is_null();
    }
    if (ok) {
      ++passed;
    } else {
      ADD_FAILURE() << "input " << nlohmann::json(input).dump() << " expected "
                    << c["output"].dump() << " actual " << actual;
    }
  }
  std::cout << "toascii.json: " << passed << " of " << total << " cases pass\n";
}

} // namespace
} // namespace fw::url
