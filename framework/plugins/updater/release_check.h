#pragma once

#include "framework/http/client.h"
#include "framework/plugins/updater/error.h"
#include "framework/plugins/updater/fetch.h"
#include "framework/plugins/updater/manifest.h"
#include "framework/plugins/updater/platform.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace fw::updater {

// A release newer than the running program, with this platform's package.
struct FoundUpdate {
  std::string version; // the manifest's version text
  PackageEntry package;
};

// The package entry is looked up first, so a manifest without one for these keys fails even
// when it offers nothing newer; then an update is a version above `current` in precedence.
[[nodiscard]] std::expected<std::optional<FoundUpdate>, Error>
decide_update(const Manifest& manifest, const std::vector<std::string>& keys,
              const Version& current);

struct CheckSettings {
  std::string endpoint;        // may hold placeholders, see expand_endpoint
  std::string current_version; // the running program's version
  Platform platform;
  RequestHeaders headers;
};

// One check: fills the endpoint, fetches and reads the manifest and decides. Empty: no update.
// The client must be built from manifest_client_settings. Blocks like fetch_manifest.
[[nodiscard]] std::expected<std::optional<FoundUpdate>, Error>
check_for_release(const http::Client& client, const CheckSettings& settings);

} // namespace fw::updater
