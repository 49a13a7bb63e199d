/*
 * Turns a configured endpoint into an update decision. check_for_release parses the running
 * version, expands and fetches the endpoint, and reads the manifest. decide_update then picks this
 * platform's package and compares versions.
 */
#include "framework/plugins/updater/release_check.h"

#include "framework/plugins/updater/endpoint.h"

namespace fw::updater {

std::expected<std::optional<FoundUpdate>, Error>
decide_update(const Manifest& manifest, const std::vector<std::string>& keys,
              const Version& current) {
  auto package = find_package(manifest, keys);
  if (!package) {
    return std::unexpected(package.error());
  }
  // Equal or lower precedence means no update, and build metadata alone never makes one: 1.2.3+b
  // against a running 1.2.3 compares equal.
  if (compare_precedence(manifest.version, current) <= 0) {
    return std::nullopt;
  }
  return FoundUpdate{manifest.version_text, std::move(*package)};
}

std::expected<std::optional<FoundUpdate>, Error> check_for_release(const http::Client& client,
                                                                   const CheckSettings& settings) {
  // Parsed before any request, so a malformed running version fails without network traffic.
  const auto current = parse_version(settings.current_version);
  if (!current) {
    return std::unexpected(current.error());
  }
  const std::string url =
      expand_endpoint(settings.endpoint, settings.current_version, settings.platform);
  auto body = fetch_manifest(client, url, settings.headers);
  if (!body) {
    return std::unexpected(body.error());
  }
  // fetch_manifest can succeed without a body, and that counts as no update rather than an error.
  if (!*body) {
    return std::nullopt;
  }
  const auto manifest = read_manifest(**body);
  if (!manifest) {
    return std::unexpected(manifest.error());
  }
  return decide_update(*manifest, platform_keys(settings.platform), *current);
}

} // namespace fw::updater
