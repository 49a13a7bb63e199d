#pragma once

// The updater as a program uses it: a check against the release manifest, and for a found
// update its download, verification and installation.
//
//   auto updater = fw::build_updater(app);          // from the updater plug-in's state
//   auto found = updater->check();                  // blocks: one manifest request
//   if (found && *found) {
//     auto package = (*found)->download();          // blocks: package request + verification
//     auto installed = (*found)->install(*package); // writes the new version
//     app.restart(installed->program);
//   }
//
// Thread contract: every method blocks its calling thread (network, disk) and may run on any
// worker thread; objects are immutable after creation and may be shared between threads.

#include "framework/plugins/updater/error.h"
#include "framework/plugins/updater/fetch.h"
#include "framework/plugins/updater/package_install.h"
#include "framework/plugins/updater/platform.h"
#include "framework/plugins/updater/release_check.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef FW_TEST_BUILD
#include "framework/http/settings.h"
#endif

namespace fw {

// Hands a verified package to this platform's installer; answers the program to start next.
using PackageInstaller = std::function<std::expected<updater::InstalledProgram, updater::Error>(
    std::string_view version, std::string_view package)>;

// This build's installer: on Linux, the zip package unpacked beside the running installation
// (see package_install.h); a program not installed that way cannot be updated.
[[nodiscard]] PackageInstaller default_package_installer();

struct UpdaterSettings {
  // Release-manifest URLs, tried in order until one answers.
  std::vector<std::string> endpoints;
  // Base64 text of the minisign public-key file that signs the packages.
  std::string public_key;
  updater::RequestHeaders headers;
  std::string current_version;
  updater::Platform platform = updater::build_platform();
  PackageInstaller installer = default_package_installer();
#ifdef FW_TEST_BUILD
  http::TransportOverrides transport;
#endif
};

// A release newer than the running program, found by a check.
class Update {
public:
  Update(updater::FoundUpdate found, std::shared_ptr<const UpdaterSettings> settings)
      : found_(std::move(found)), settings_(std::move(settings)) {}

  // The manifest's version text.
  [[nodiscard]] const std::string& version() const { return found_.version; }
  [[nodiscard]] const updater::PackageEntry& package() const { return found_.package; }

  // Downloads the package into memory and verifies its signature and signed version; nothing
  // reaches the disk. Answers the verified bytes.
  [[nodiscard]] std::expected<std::string, updater::Error> download() const;
  // Installs verified bytes with the configured installer.
  [[nodiscard]] std::expected<updater::InstalledProgram, updater::Error>
  install(std::string_view package) const;

private:
  updater::FoundUpdate found_;
  std::shared_ptr<const UpdaterSettings> settings_;
};

class Updater {
public:
  // Fails when the settings cannot make a client or name no endpoint.
  [[nodiscard]] static std::expected<Updater, updater::Error> create(UpdaterSettings settings);

  // One check: empty when there is no newer release.
  [[nodiscard]] std::expected<std::optional<Update>, updater::Error> check() const;

  [[nodiscard]] const UpdaterSettings& settings() const { return *settings_; }

private:
  explicit Updater(std::shared_ptr<const UpdaterSettings> settings)
      : settings_(std::move(settings)) {}
  std::shared_ptr<const UpdaterSettings> settings_;
};

} // namespace fw
