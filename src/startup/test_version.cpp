/*
 * Resolves the executable through /proc/self/exe and reads the first line of its .test-version
 * file. If that line parses as a plain version, it is written to both the config and the package.
 */
#include "src/startup/test_version.h"

#ifdef ZANTO_TEST_BUILD

#include "framework/plugins/updater/semver.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace zanto {

void apply_test_version_file(fw::Context& context) {
  std::error_code error;
  const auto program = std::filesystem::canonical("/proc/self/exe", error);
  if (error)
    return;
  std::ifstream file(program.string() + ".test-version");
  std::string text;
  if (!file || !std::getline(file, text))
    return;
  const auto version = fw::updater::parse_version(text);
  // A pre-release or build suffix such as "2.0.0-rc1" is rejected, as is a missing or empty file;
  // the compiled-in version then stays.
  if (!version || !version->pre_release.empty() || !version->build.empty())
    return;
  context.config.version = text;
  context.package.version = fw::SemVer{static_cast<unsigned>(version->major),
                                       static_cast<unsigned>(version->minor),
                                       static_cast<unsigned>(version->patch), "", ""};
}

} // namespace zanto

#endif
