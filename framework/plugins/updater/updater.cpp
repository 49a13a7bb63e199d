/*
 * Implements the updater facade. Updater::check walks the configured endpoints with a manifest
 * client and wraps a found release into an Update that shares the same settings. Update::download
 * fetches the package and verifies it in memory, and Update::install passes the verified bytes to
 * the configured installer.
 */
#include "framework/plugins/updater/updater.h"

#include "framework/plugins/updater/package_verification.h"

namespace fw {
namespace {

std::expected<http::Client, updater::Error> make_client(const UpdaterSettings& settings,
                                                        http::ClientSettings client_settings) {
#ifdef FW_TEST_BUILD
  // Test builds route requests through the configured transport overrides; other builds ignore
  // them.
  auto client = http::Client::create(std::move(client_settings), settings.transport);
#else
  (void)settings;
  auto client = http::Client::create(std::move(client_settings));
#endif
  // A client that cannot be built is reported as a misconfiguration and keeps the HTTP layer's
  // description.
  if (!client)
    return std::unexpected(
        updater::Error{updater::ErrorKind::Misconfigured, client.error().description});
  return std::move(*client);
}

} // namespace

std::expected<std::string, updater::Error> Update::download() const {
  // Packages are fetched with their own client settings, not the manifest client's.
  auto client = make_client(*settings_, updater::package_client_settings());
  if (!client)
    return std::unexpected(client.error());
  auto package = updater::download_package(*client, found_.package.url, settings_->headers);
  if (!package)
    return std::unexpected(package.error());
  // The signed version is checked against the manifest version text the check found, so a package
  // signed for another release is refused.
  if (auto verified = updater::verify_package(settings_->public_key, found_.package.signature,
                                              found_.version, *package);
      !verified)
    return std::unexpected(verified.error());
  return std::move(*package);
}

std::expected<updater::InstalledProgram, updater::Error>
Update::install(std::string_view package) const {
  if (!settings_->installer)
    return std::unexpected(
        updater::Error{updater::ErrorKind::NotInstallable, "this build has no installer"});
  return settings_->installer(found_.version, package);
}

std::expected<Updater, updater::Error> Updater::create(UpdaterSettings settings) {
  if (settings.endpoints.empty())
    return std::unexpected(
        updater::Error{updater::ErrorKind::Misconfigured, "the updater has no endpoint"});
  // The settings become shared and const, so every Update that check makes refers to these same
  // settings.
  return Updater(std::make_shared<const UpdaterSettings>(std::move(settings)));
}

std::expected<std::optional<Update>, updater::Error> Updater::check() const {
  auto client = make_client(*settings_, updater::manifest_client_settings());
  if (!client)
    return std::unexpected(client.error());
  std::optional<updater::Error> last_error;
  for (const auto& endpoint : settings_->endpoints) {
    const updater::CheckSettings check{.endpoint = endpoint,
                                       .current_version = settings_->current_version,
                                       .platform = settings_->platform,
                                       .headers = settings_->headers};
    auto found = updater::check_for_release(*client, check);
    // A failing endpoint only moves on to the next one; the first endpoint that answers decides,
    // even when it reports no update.
    if (!found) {
      last_error = found.error();
      continue;
    }
    if (!*found)
      return std::nullopt;
    return Update(std::move(**found), settings_);
  }
  // Reached only when every endpoint has failed; create refuses an empty list, so last_error is
  // set here.
  return std::unexpected(*last_error);
}

} // namespace fw
