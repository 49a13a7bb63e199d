/*
 * Tests the updater's version parser and precedence rules. parse_version must accept exactly the
 * strict form, and to_string must give back the same text. compare_precedence must order a chain
 * of versions, and build metadata must count for equality but not for order.
 */
#include "framework/plugins/updater/semver.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fw::updater {
namespace {

// Version holds major, minor and patch, then the pre-release identifiers, then the build
// identifiers. Every case must also print back to its exact input.
TEST(Semver, ReadsValidVersions) {
  struct Case {
    std::string text;
    Version expected;
  };
  const std::vector<Case> cases = {
      {"0.0.0", {0, 0, 0, {}, {}}},
      {"1.2.3", {1, 2, 3, {}, {}}},
      {"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
      {"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
      {"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
      {"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
      {"1.0.0+001", {1, 0, 0, {}, {"001"}}}, // build metadata may have leading zeros
      {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, {}, {}}},
      {"1.0.0-99999999999999999999999999", {1, 0, 0, {"99999999999999999999999999"}, {}}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_version(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().description;
    EXPECT_EQ(*parsed, c.expected) << c.text;
    EXPECT_EQ(to_string(*parsed), c.text);
  }
}

TEST(Semver, RefusesAnythingElse) {
  // Refused forms include leading zeros, empty identifiers, a v prefix, surrounding whitespace, a
  // NUL kept by giving the length 6, a major one past the 64-bit maximum, and a 300-character
  // pre-release.
  const std::vector<std::string> cases = {
      "", "1", "1.2", "1.2.3.4", "v1.2.3", "V1.2.3", " 1.2.3", "1.2.3 ", "01.2.3", "1.02.3",
      "1.2.03", "1.2.3-", "1.2.3+", "1.2.3-a..b", "1.2.3-01", "1.2.3-a_b", "1.2.3+a..b",
      "1.2.3-é", "-1.2.3", "1.-2.3", "+1.2.3", "1..3", "a.b.c", "1.2.3\n", std::string("1.2\0.3", 6),
      "18446744073709551616.0.0", "1.99999999999999999999.0",
      "1.0.0-" + std::string(300, 'a'),
  };
  for (const auto& text : cases) {
    const auto parsed = parse_version(text);
    EXPECT_FALSE(parsed) << "accepted: " << text;
    if (!parsed) {
      EXPECT_EQ(parsed.error().kind, ErrorKind::InvalidVersion);
      // Keeps error messages short even when the input is long.
      EXPECT_LT(parsed.error().description.size(), 400u);
    }
  }
}

// On a parse failure the test is marked failed and a default Version is returned, so the
// comparison loop keeps going.
Version version(const std::string& text) {
  auto parsed = parse_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Version{});
}

// Every pair is compared, so the list must be strictly ascending. For example, 9 sorts before 10
// numerically, numeric identifiers sort before alphanumeric ones, and 1.0.0-rc.1 sorts before
// 1.0.0.
TEST(Semver, PrecedenceFollowsTheStandardsChain) {
  const std::vector<std::string> ascending = {
      "0.9.99",       "1.0.0-0",          "1.0.0-9",         "1.0.0-10",
      "1.0.0-99999999999999999999", "1.0.0-alpha", "1.0.0-alpha.1",   "1.0.0-alpha.beta",
      "1.0.0-beta",   "1.0.0-beta.2",     "1.0.0-beta.11",   "1.0.0-rc.1",
      "1.0.0",        "1.0.1",            "1.1.0",           "2.0.0",
      "10.0.0",       "18446744073709551615.0.0",
  };
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(compare_precedence(version(ascending[i]), version(ascending[j])), i <=> j)
          << ascending[i] << " vs " << ascending[j];
    }
  }
}

TEST(Semver, BuildMetadataHasNoPrecedenceButCountsForIdentity) {
  EXPECT_EQ(compare_precedence(version("1.0.0+a"), version("1.0.0+b")),
            std::strong_ordering::equal);
  EXPECT_EQ(compare_precedence(version("1.0.0-rc.1+a"), version("1.0.0-rc.1")),
            std::strong_ordering::equal);
  // The two differ only in build metadata, which precedence ignores but equality does not.
  EXPECT_NE(version("1.0.0+a"), version("1.0.0+b"));
  EXPECT_EQ(version("1.0.0-rc.1+a"), version("1.0.0-rc.1+a"));
}

} // namespace
} // namespace fw::updater
