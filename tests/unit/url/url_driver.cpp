// url_driver CASES.json: parses every case and prints a JSON array with one result object per
// case (see case_file.h for both formats). Used by the Node differential test.

#include "tests/unit/url/case_file.h"

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: url_driver CASES.json\n";
    return 2;
  }
  try {
    nlohmann::json results = nlohmann::json::array();
    for (const auto& c : fw::url::testing::load_url_cases(argv[1])) {
      results.push_back(fw::url::testing::describe(fw::url::testing::parse_case(c)));
    }
    std::cout << results.dump(1, ' ', true, nlohmann::json::error_handler_t::replace) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "url_driver: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
