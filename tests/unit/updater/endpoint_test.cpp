/*
 * Tests expand_endpoint, which fills the {{target}}, {{arch}}, {{bundle_type}} and
 * {{current_version}} placeholders in an update URL, including when their braces are
 * percent-encoded. It also tests platform_keys, which lists the manifest keys for a Platform from
 * most specific to least.
 */
#include "framework/plugins/updater/endpoint.h"
#include "framework/plugins/updater/platform.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fw::updater {
namespace {

const Platform kWindows{.os = "windows", .arch = "x86_64", .installer_kind = "nsis"};
// A platform with no installer kind: {{bundle_type}} becomes "unknown" and only the os-arch key is
// listed.
const Platform kNoKind{.os = "linux", .arch = "x86_64", .installer_kind = {}};

TEST(Endpoint, FillsEveryPlaceholderEverywhere) {
  struct Case {
    std::string endpoint;
    std::string version;
    Platform platform;
    std::string expected;
  };
  // A placeholder written as %7B%7Btarget%7D%7D is filled just like {{target}}. Names match case
  // by case, so {{TARGET}} and {{unknown}} are left as written.
  const std::vector<Case> cases = {
      {"https://h/desktop/latest.json", "1.0.0", kWindows, "https://h/desktop/latest.json"},
      {"https://h/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}", "1.0.0", kWindows,
       "https://h/windows/x86_64/nsis/1.0.0"},
      {"https://h/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D?v=%7B%7Bcurrent_version%7D%7D"
       "&k=%7B%7Bbundle_type%7D%7D",
       "2.0.0", kWindows, "https://h/windows-x86_64?v=2.0.0&k=nsis"},
      {"https://h/{{target}}/{{target}}", "1.0.0", kWindows, "https://h/windows/windows"},
      {"https://h/{{bundle_type}}", "1.0.0", kNoKind, "https://h/unknown"},
      // Control characters, non-ASCII bytes and "+" in the version are percent-encoded.
      {"https://h/?v={{current_version}}", "1.0.0+b\x01\xC3\xA9", kWindows,
       "https://h/?v=1.0.0%2Bb%01%C3%A9"},
      // Replacements run in order, so a version naming a later placeholder gets it filled.
      {"https://h/{{current_version}}", "{{arch}}", kWindows, "https://h/x86_64"},
      {"https://h/{{unknown}}/{{TARGET}}", "1.0.0", kWindows, "https://h/{{unknown}}/{{TARGET}}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expand_endpoint(c.endpoint, c.version, c.platform), c.expected) << c.endpoint;
  }
}

TEST(Platform, KeysWithTheInstallerKindFirst) {
  // The os-arch-kind key comes before os-arch, so a package for the exact installer kind is
  // preferred.
  EXPECT_EQ(platform_keys(kWindows),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(platform_keys(kNoKind), (std::vector<std::string>{"linux-x86_64"}));
}

TEST(Platform, ThisBuildNamesItsOwnKind) {
  const Platform platform = build_platform();
  EXPECT_FALSE(platform.os.empty());
  EXPECT_FALSE(platform.arch.empty());
#if defined(__linux__) && defined(__x86_64__)
  // On Linux x86_64 this build names its installer kind "zip".
  EXPECT_EQ(platform_keys(platform).front(), "linux-x86_64-zip");
#endif
}

} // namespace
} // namespace fw::updater
