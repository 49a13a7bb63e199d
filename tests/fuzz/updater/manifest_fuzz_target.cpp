// Fuzz target for the release-manifest reader. Any bytes read to a manifest or to an
// InvalidManifest/TooLarge error, never a crash or an exception; a manifest's version text reads
// to its version, and the package lookup answers for any keys.

#include "framework/plugins/updater/manifest.h"
#include "tests/fuzz/updater/fuzz_report.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using fw::updater::fuzz::report;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto manifest = fw::updater::read_manifest(input);
  if (!manifest) {
    const auto kind = manifest.error().kind;
    if (kind != fw::updater::ErrorKind::InvalidManifest && kind != fw::updater::ErrorKind::TooLarge) {
      report("a refusal of an unexpected kind", input);
    }
    return 0;
  }
  const auto version = fw::updater::parse_version(manifest->version_text);
  if (!version || *version != manifest->version) {
    report("the manifest's version text does not read to its version", input);
  }
  static const std::vector<std::string> keys = {"windows-x86_64-nsis", "windows-x86_64",
                                                "linux-x86_64-zip", "linux-x86_64"};
  const auto entry = fw::updater::find_package(*manifest, keys);
  if (!entry && entry.error().kind != fw::updater::ErrorKind::NoPlatformEntry) {
    report("a lookup failure of an unexpected kind", input);
  }
  return 0;
}
