/*
 * Table test for policy_with_script_hashes, which appends the given hash sources to the script-src
 * directive of a Content-Security-Policy string. Each row names what it shows, and the expected
 * strings fix the output format: directives joined by "; ", sources by single spaces, and blank
 * directives and surrounding spaces dropped.
 */
#include "framework/core/assets.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(PolicyWithScriptHashes, Table) {
  // Two hash sources in the quoted form a policy uses, appended in this order.
  const std::vector<std::string> two = {"'sha256-AAA='", "'sha256-BBB='"};
  struct Case {
    std::string_view what;
    std::string_view policy;
    std::vector<std::string> hashes;
    std::string_view expected;
  };
  // Rows show that only the first directive named exactly script-src, in any case, gets the
  // hashes. Other directives keep their place and text, and when there is no script-src one is
  // added at the end. With no hashes no directive is added, since an empty script-src would block
  // every script.
  for (const auto& c : std::vector<Case>{
           {"extends script-src, keeps the other directives in order",
            "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'", two,
            "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self' "
            "'sha256-AAA=' 'sha256-BBB='"},
           {"script-src in the middle", "script-src 'self'; style-src 'self'", two,
            "script-src 'self' 'sha256-AAA=' 'sha256-BBB='; style-src 'self'"},
           {"no script-src: one with only the hashes is added", "default-src 'self'", two,
            "default-src 'self'; script-src 'sha256-AAA=' 'sha256-BBB='"},
           {"empty policy", "", two, "script-src 'sha256-AAA=' 'sha256-BBB='"},
           {"no hashes: no empty script-src, which would block every script",
            "default-src 'self'",
            {},
            "default-src 'self'"},
           {"no hashes, script-src unchanged", "script-src 'self'", {}, "script-src 'self'"},
           {"stray separators and spaces", " default-src 'self' ;; script-src 'self' ; ", two,
            "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='"},
           {"directive names are case-insensitive", "SCRIPT-SRC 'self'", two,
            "SCRIPT-SRC 'self' 'sha256-AAA=' 'sha256-BBB='"},
           {"script-src-elem is another directive", "script-src-elem 'self'", two,
            "script-src-elem 'self'; script-src 'sha256-AAA=' 'sha256-BBB='"},
           {"only the first script-src counts", "script-src 'self'; script-src 'none'", two,
            "script-src 'self' 'sha256-AAA=' 'sha256-BBB='; script-src 'none'"},
           {"bare script-src", "script-src", two, "script-src 'sha256-AAA=' 'sha256-BBB='"},
       })
    EXPECT_EQ(policy_with_script_hashes(c.policy, c.hashes), c.expected) << c.what;
}

} // namespace
} // namespace fw
