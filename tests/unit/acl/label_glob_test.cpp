/*
 * Table test for label_glob_matches. The whole label must match, * matches any run of characters
 * including none, ? matches exactly one character, and comparison is case-sensitive.
 */
#include "framework/core/acl.h"

#include <gtest/gtest.h>

namespace fw::acl {
namespace {

TEST(LabelGlob, Table) {
  struct Case {
    std::string_view glob;
    std::string_view label;
    bool matches;
  };
  // For "a*b*c" against "aXbYbZc", the first * takes X and the second takes YbZ. "*?" rejects the
  // empty label because ? needs a character, while "" matches only "".
  for (const auto& c : std::vector<Case>{
           {"main", "main", true},
           {"main", "Main", false},
           {"main", "main2", false},
           {"main", "mai", false},
           {"quick-*", "quick-ask", true},
           {"quick-*", "quick-", true},
           {"quick-*", "quick", false},
           {"*-ask", "quick-ask", true},
           {"*", "anything", true},
           {"*", "", true},
           {"", "", true},
           {"", "main", false},
           {"tab-?", "tab-1", true},
           {"tab-?", "tab-", false},
           {"tab-?", "tab-12", false},
           {"a*b*c", "aXbYbZc", true},
           {"a*b*c", "abc", true},
           {"a*b*c", "aXbYbZ", false},
           {"**x", "yyx", true},
           {"*?", "", false},
       })
    EXPECT_EQ(label_glob_matches(c.glob, c.label), c.matches) << c.glob << " vs " << c.label;
}

} // namespace
} // namespace fw::acl
