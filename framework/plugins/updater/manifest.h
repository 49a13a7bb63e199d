#pragma once

#include "framework/plugins/updater/error.h"
#include "framework/plugins/updater/semver.h"

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fw::updater {

// Thread contract: pure functions on values; any thread.

// Where one platform's package is and the base64 text of its minisign signature.
struct PackageEntry {
  std::string url;
  std::string signature;

  bool operator==(const PackageEntry&) const = default;
};

// The release manifest, as far as the updater reads it.
struct Manifest {
  std::string version_text; // as the manifest wrote it ("version", or "name" in its place)
  Version version;
  // Either one package for every platform (flat "url" and "signature") or one per platform key.
  std::variant<PackageEntry, std::map<std::string, PackageEntry>> packages;
};

// Reads a manifest body: strict JSON (no byte-order mark, NUL, comments, trailing data or
// duplicate keys), at most kMaxManifestBytes and kMaxManifestDepth, a top-level object with a
// semantic "version" (or "name") and either "platforms" (every entry an object with text "url"
// and "signature") or both flat "url" and "signature" texts. Other keys are ignored.
[[nodiscard]] std::expected<Manifest, Error> read_manifest(std::string_view body);

// The package for the first of `keys` the manifest has; the flat form answers any key.
[[nodiscard]] std::expected<PackageEntry, Error>
find_package(const Manifest& manifest, const std::vector<std::string>& keys);

} // namespace fw::updater
