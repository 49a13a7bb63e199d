#pragma once

// The updater plug-in: reads the configuration's "updater" entry
//   {"endpoints": ["https://.../latest.json"], "pubkey": "<base64 of a minisign public-key file>"}
// once, keeps it as shared state, and builds a fresh Updater from it for each check.
//
//   app.add_plugin(std::make_shared<fw::UpdaterPlugin>());   // default settings
//   auto updater = fw::build_updater(app);
//
// Test builds also read FW_TEST_UPDATER_ENDPOINT, FW_TEST_UPDATER_PUBKEY,
// FW_TEST_UPDATER_CA_FILE (an extra CA for the release server), FW_TEST_UPDATER_INSTALL_ROOT and
// FW_TEST_UPDATER_INSTALL_PROGRAM (an installation to update instead of the running program's),
// and FW_TEST_UPDATER_KILL_AFTER (a version-swap step after which the process kills itself).
//
// Thread contract: initialize() once, from the thread that adds the plug-in; build_updater from
// any thread afterwards.

#include "framework/core/app.h"
#include "framework/core/plugin.h"
#include "framework/plugins/updater/updater.h"

#include <expected>

namespace fw {

inline constexpr char kUpdaterPluginName[] = "updater";

class UpdaterPlugin final : public Plugin {
public:
  std::string name() const override { return kUpdaterPluginName; }
  // Fails when the configuration has no valid "updater" entry. The public key is only read when a
  // package is verified, so a key that does not read fails installations, not the program.
  [[nodiscard]] Result<> initialize(AppHandle& app) override;
};

// The shared state the plug-in registers: the settings every Updater starts from.
struct UpdaterPluginState {
  UpdaterSettings settings;
};

// A new Updater with the plug-in's default settings; fails when the plug-in was not added.
[[nodiscard]] std::expected<Updater, updater::Error> build_updater(const AppHandle& app);

} // namespace fw
