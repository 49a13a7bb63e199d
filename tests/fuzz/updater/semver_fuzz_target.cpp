// Fuzz target for the semantic-version parser. Any bytes parse to a version or to an
// InvalidVersion error; an accepted text is canonical (it prints back as itself), and precedence
// is reflexive and antisymmetric between the input's two halves.

#include "framework/plugins/updater/semver.h"
#include "tests/fuzz/updater/fuzz_report.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using fw::updater::fuzz::report;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto whole = fw::updater::parse_version(input);
  if (!whole) {
    if (whole.error().kind != fw::updater::ErrorKind::InvalidVersion ||
        whole.error().description.empty()) {
      report("a refusal without its kind or description", input);
    }
  } else {
    if (fw::updater::to_string(*whole) != input) {
      report("an accepted version does not print back as itself", input);
    }
    if (fw::updater::compare_precedence(*whole, *whole) != 0) {
      report("precedence is not reflexive", input);
    }
  }

  const auto a = fw::updater::parse_version(input.substr(0, size / 2));
  const auto b = fw::updater::parse_version(input.substr(size / 2));
  if (a && b) {
    const auto ab = fw::updater::compare_precedence(*a, *b);
    const auto ba = fw::updater::compare_precedence(*b, *a);
    if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) {
      report("precedence is not antisymmetric", input);
    }
    if (*a == *b && ab != 0) {
      report("equal versions differ in precedence", input);
    }
  }
  return 0;
}
