/*
 * Tests how an update manifest is read and judged. read_manifest parses a strict JSON body into a
 * version text and package entries, and refuses malformed, too deep or too large input.
 * find_package looks up the entry under the given keys in order, and uses the flat url and
 * signature only when there is no platforms object. decide_update looks up the entry first, so a
 * missing entry is an error even for an older version, and then compares versions by
 * semantic-version precedence. The last test ties the accepted version length to
 * os::is_usable_version.
 */
#include "framework/os/version_swap.h"
#include "framework/plugins/updater/limits.h"
#include "framework/plugins/updater/manifest.h"
#include "framework/plugins/updater/release_check.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace fw::updater {
namespace {

// The keys platform_keys gives for a Windows nsis build, most specific first; the first key
// present in a manifest wins.
const std::vector<std::string> kKeys = {"windows-x86_64-nsis", "windows-x86_64"};

// One manifest body, with either the error it must fail with or the version and entry it must
// yield.
struct ReadCase {
  std::string name;
  std::string body;
  std::optional<ErrorKind> error;      // empty: the manifest reads
  std::string version_text = {};       // when it reads
  std::optional<PackageEntry> entry{}; // what kKeys find, when it reads and one is found
};

TEST(Manifest, ReadsAndFindsThePackage) {
  // The value under "x" nests 40 arrays inside the outer object, which read_manifest must refuse
  // as too deep.
  const std::string nested = std::string(40, '[') + std::string(40, ']');
  // In "full platform key first" the nsis key wins although it appears later in the JSON. In "too
  // large" the padding alone is kMaxManifestBytes, so the body is over the limit and fails as
  // TooLarge rather than InvalidManifest.
  const std::vector<ReadCase> cases = {
      {"flat", R"({"version":"1.2.0","url":"https://d/p.zip","signature":"c2ln"})", {}, "1.2.0",
       PackageEntry{"https://d/p.zip", "c2ln"}},
      {"name in place of version", R"({"name":"1.2.0","url":"u","signature":"s"})", {}, "1.2.0",
       PackageEntry{"u", "s"}},
      {"version wins over name", R"({"name":"9.0.0","version":"1.2.0","url":"u","signature":"s"})",
       {}, "1.2.0", PackageEntry{"u", "s"}},
      {"extra keys ignored",
       R"({"version":"1.2.0","notes":"n","pub_date":"2026-01-01T00:00:00Z","x":[1,{"y":null}],
          "url":"u","signature":"s"})",
       {}, "1.2.0", PackageEntry{"u", "s"}},
      {"full platform key first",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"a","signature":"1"},
          "windows-x86_64-nsis":{"url":"b","signature":"2"}}})",
       {}, "1.2.0", PackageEntry{"b", "2"}},
      {"platform key without the kind",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"a","signature":"1"}}})", {},
       "1.2.0", PackageEntry{"a", "1"}},
      {"platforms win over flat keys",
       R"({"version":"1.2.0","url":"flat","signature":"f",
          "platforms":{"windows-x86_64":{"url":"a","signature":"1"}}})",
       {}, "1.2.0", PackageEntry{"a", "1"}},
      {"no entry for this platform",
       R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"a","signature":"1"}}})", {},
       "1.2.0", std::nullopt},
      {"empty platforms", R"({"version":"1.2.0","platforms":{}})", {}, "1.2.0", std::nullopt},

      {"no version", R"({"url":"u","signature":"s"})", ErrorKind::InvalidManifest},
      {"version not a text", R"({"version":120,"url":"u","signature":"s"})",
       ErrorKind::InvalidManifest},
      {"version not semantic", R"({"version":"1.2","url":"u","signature":"s"})",
       ErrorKind::InvalidManifest},
      {"leading v in version", R"({"version":"v1.2.0","url":"u","signature":"s"})",
       ErrorKind::InvalidManifest},
      {"flat without signature", R"({"version":"1.2.0","url":"u"})", ErrorKind::InvalidManifest},
      {"flat without url", R"({"version":"1.2.0","signature":"s"})", ErrorKind::InvalidManifest},
      {"url not a text", R"({"version":"1.2.0","url":null,"signature":"s"})",
       ErrorKind::InvalidManifest},
      {"platforms not an object", R"({"version":"1.2.0","platforms":[]})",
       ErrorKind::InvalidManifest},
      {"platform entry missing signature",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"a"}}})",
       ErrorKind::InvalidManifest},
      {"platform entry not an object", R"({"version":"1.2.0","platforms":{"linux-x86_64":"a"}})",
       ErrorKind::InvalidManifest},
      {"not an object", R"(["1.2.0"])", ErrorKind::InvalidManifest},
      {"empty body", "", ErrorKind::InvalidManifest},
      {"invalid JSON", R"({"version":"1.2.0",)", ErrorKind::InvalidManifest},
      {"trailing data", R"({"version":"1.2.0","url":"u","signature":"s"} x)",
       ErrorKind::InvalidManifest},
      {"comment", R"({"version":"1.2.0",/*c*/"url":"u","signature":"s"})",
       ErrorKind::InvalidManifest},
      {"duplicate key", R"({"version":"1.2.0","version":"9.9.9","url":"u","signature":"s"})",
       ErrorKind::InvalidManifest},
      {"duplicate nested key",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"a","url":"b","signature":"1"}}})",
       ErrorKind::InvalidManifest},
      {"byte-order mark", "\xEF\xBB\xBF{\"version\":\"1.2.0\",\"url\":\"u\",\"signature\":\"s\"}",
       ErrorKind::InvalidManifest},
      {"NUL after the object",
       std::string(R"({"version":"1.2.0","url":"u","signature":"s"})") + '\0' + "garbage",
       ErrorKind::InvalidManifest},
      {"invalid UTF-8", "{\"version\":\"1.2.0\",\"url\":\"u\xFF\",\"signature\":\"s\"}",
       ErrorKind::InvalidManifest},
      {"too deep", R"({"version":"1.2.0","url":"u","signature":"s","x":)" + nested + "}",
       ErrorKind::InvalidManifest},
      {"too large",
       R"({"version":"1.2.0","url":"u","signature":"s","pad":")" +
           std::string(kMaxManifestBytes, 'a') + "\"}",
       ErrorKind::TooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto manifest = read_manifest(c.body);
    // When a failure is expected only its kind is checked, and no lookup follows.
    if (c.error) {
      ASSERT_FALSE(manifest);
      EXPECT_EQ(manifest.error().kind, *c.error) << manifest.error().description;
      continue;
    }
    ASSERT_TRUE(manifest) << manifest.error().description;
    EXPECT_EQ(manifest->version_text, c.version_text);
    // A manifest with no matching entry still reads; the missing package shows up only here, as
    // NoPlatformEntry, as in "empty platforms".
    const auto entry = find_package(*manifest, kKeys);
    if (c.entry) {
      ASSERT_TRUE(entry) << entry.error().description;
      EXPECT_EQ(*entry, *c.entry);
    } else {
      ASSERT_FALSE(entry);
      EXPECT_EQ(entry.error().kind, ErrorKind::NoPlatformEntry);
    }
  }
}

// The notes string holds 100 '[' characters, an escaped quote and a '{'. Depth must be counted
// outside strings only, and the escape must not end the string early.
TEST(Manifest, DeepNestingInsideStringsIsJustText) {
  const auto manifest = read_manifest(R"({"version":"1.2.0","url":"u","signature":"s","notes":")" +
                                      std::string(100, '[') + R"(\"{"})");
  EXPECT_TRUE(manifest) << manifest.error().description;
}

TEST(Manifest, DecidesAfterFindingTheEntry) {
  struct Case {
    std::string name;
    std::string body;
    std::string current;
    std::optional<ErrorKind> error;
    std::optional<std::string> update; // the found version, empty for no update
  };
  // The entry is found through the second key, windows-x86_64; the other block has only a Linux
  // key, so lookup fails.
  const std::string entry = R"("platforms":{"windows-x86_64":{"url":"a","signature":"1"}})";
  const std::string other = R"("platforms":{"linux-x86_64":{"url":"a","signature":"1"}})";
  // A release outranks its own pre-release, so 1.0.0 updates 1.0.0-rc.1 but not the other way
  // round. Build metadata does not count, so 1.0.0+2 is not newer than 1.0.0+1.
  const std::vector<Case> cases = {
      {"newer", R"({"version":"1.2.0",)" + entry + "}", "1.0.0", {}, "1.2.0"},
      {"same", R"({"version":"1.0.0",)" + entry + "}", "1.0.0", {}, std::nullopt},
      {"older", R"({"version":"0.9.0",)" + entry + "}", "1.0.0", {}, std::nullopt},
      {"release after its pre-release", R"({"version":"1.0.0",)" + entry + "}", "1.0.0-rc.1", {},
       "1.0.0"},
      {"pre-release below its release", R"({"version":"1.0.0-rc.1",)" + entry + "}", "1.0.0", {},
       std::nullopt},
      {"build metadata only", R"({"version":"1.0.0+2",)" + entry + "}", "1.0.0+1", {},
       std::nullopt},
      {"newer, no entry", R"({"version":"1.2.0",)" + other + "}", "1.0.0",
       ErrorKind::NoPlatformEntry, std::nullopt},
      {"older, no entry", R"({"version":"0.1.0",)" + other + "}", "1.0.0",
       ErrorKind::NoPlatformEntry, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto manifest = read_manifest(c.body);
    ASSERT_TRUE(manifest) << manifest.error().description;
    const auto current = parse_version(c.current);
    ASSERT_TRUE(current);
    const auto decision = decide_update(*manifest, kKeys, *current);
    if (c.error) {
      ASSERT_FALSE(decision);
      EXPECT_EQ(decision.error().kind, *c.error);
      continue;
    }
    ASSERT_TRUE(decision) << decision.error().description;
    // Outside is success or error, and inside is the update; an empty inner value means no update.
    ASSERT_EQ(decision->has_value(), c.update.has_value());
    if (c.update) {
      EXPECT_EQ((*decision)->version, *c.update);
      // Every case with an update finds the windows-x86_64 entry from the shared fragment.
      EXPECT_EQ((*decision)->package, (PackageEntry{"a", "1"}));
    }
  }
}

TEST(Manifest, ReadsOnlyVersionsAnInstallationCanName) {
  // Valid semantic versions of every length around the bound: a manifest reads exactly when the
  // installation could name its version folder, so no check announces what it then refuses.
  for (const std::size_t length : {5uz, 63uz, 64uz, 65uz, 72uz, 256uz}) {
    // Length 5 gives "1.0.0" alone, and length 64 gives "1.0.0-" followed by 58 'a's.
    const std::string version = "1.0.0" + (length > 5 ? "-" + std::string(length - 6, 'a') : "");
    ASSERT_EQ(version.size(), length);
    // Every version must parse unless it is longer than kMaxVersionLength.
    ASSERT_TRUE(parse_version(version) || length > kMaxVersionLength) << version;
    const auto manifest =
        read_manifest(R"({"url":"u","signature":"s","version":")" + version + "\"}");
    // The manifest must read exactly when os::is_usable_version accepts the version, which happens
    // up to 64 characters, so lengths 65, 72 and 256 are refused.
    EXPECT_EQ(manifest.has_value(), os::is_usable_version(version)) << length;
    EXPECT_EQ(manifest.has_value(), length <= 64) << length;
  }
}

} // namespace
} // namespace fw::updater
