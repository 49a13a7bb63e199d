/*
 * Turns the configuration's updater entry into UpdaterSettings and stores them once as
 * UpdaterPluginState through app.manage. build_updater then makes an Updater from that stored
 * state. initialize must run first, because build_updater fails with Misconfigured until the state
 * exists. In test builds, environment variables can replace the endpoints, the key and the CA
 * file. They can also install an installer that targets another folder or kills the process after
 * a chosen version-swap step.
 */
#include "framework/plugins/updater/updater_plugin.h"

#ifdef FW_TEST_BUILD
#include <csignal>
#include <cstdlib>
#endif

namespace fw {
namespace {

Result<UpdaterSettings> settings_from(const Json& entry, const std::string& version) {
  if (!entry.is_object())
    return fail(ErrorKind::Invalid, "the updater configuration is not an object");
  UpdaterSettings settings;
  const auto endpoints = entry.find("endpoints");
  if (endpoints == entry.end() || !endpoints->is_array() || endpoints->empty())
    return fail(ErrorKind::Invalid, "the updater configuration has no endpoints");
  for (const auto& endpoint : *endpoints) {
    if (!endpoint.is_string() || !endpoint.get<std::string>().starts_with("https://"))
      return fail(ErrorKind::Invalid, "an updater endpoint is not an https URL");
    settings.endpoints.push_back(endpoint.get<std::string>());
  }
  const auto pubkey = entry.find("pubkey");
  if (pubkey == entry.end() || !pubkey->is_string())
    return fail(ErrorKind::Invalid, "the updater configuration has no public key");
  settings.public_key = pubkey->get<std::string>();
  settings.current_version = version;
  return settings;
}

#ifdef FW_TEST_BUILD
// An unset variable and an empty one both count as absent, so setting a variable to an empty
// string turns its override off.
const char* test_value(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// An unknown step name gives nullopt, which leaves kill_after unset, so that name disables the
// kill without any error.
std::optional<os::SwapStep> step_named(std::string_view name) {
  using os::SwapStep;
  for (auto [text, step] : {std::pair{"cleaned_leftovers", SwapStep::cleaned_leftovers},
                            {"tree_written", SwapStep::tree_written},
                            {"tree_synced", SwapStep::tree_synced},
                            {"folder_renamed", SwapStep::folder_renamed},
                            {"link_written", SwapStep::link_written},
                            {"link_swapped", SwapStep::link_swapped},
                            {"old_removed", SwapStep::old_removed}})
    if (name == text)
      return step;
  return std::nullopt;
}

// The endpoint, key and CA overrides apply independently, and an endpoint override replaces the
// whole list with one entry. settings.installer is replaced only when an install root or a known
// kill step is given; otherwise it is left as it was.
void apply_test_overrides(UpdaterSettings& settings) {
  if (const char* endpoint = test_value("FW_TEST_UPDATER_ENDPOINT"))
    settings.endpoints = {endpoint};
  if (const char* key = test_value("FW_TEST_UPDATER_PUBKEY"))
    settings.public_key = key;
  if (const char* ca = test_value("FW_TEST_UPDATER_CA_FILE"))
    settings.transport.extra_ca_file = ca;
  std::optional<updater::InstallLocation> location;
  if (const char* root = test_value("FW_TEST_UPDATER_INSTALL_ROOT")) {
    const char* program = test_value("FW_TEST_UPDATER_INSTALL_PROGRAM");
    location = updater::InstallLocation{root, program ? program : "bin/zanto-desktop"};
  }
  std::optional<os::SwapStep> kill_after;
  if (const char* step = test_value("FW_TEST_UPDATER_KILL_AFTER"))
    kill_after = step_named(step);
  if (!location && !kill_after)
    return;
  settings.installer = [location, kill_after](std::string_view version, std::string_view package)
      -> std::expected<updater::InstalledProgram, updater::Error> {
    // With no install-root override, the running program's location is looked up at each
    // installation rather than when the settings are built. If none is found, the result is
    // NotInstallable.
    const auto where = location ? location : updater::running_install_location();
    if (!where)
      return std::unexpected(
          updater::Error{updater::ErrorKind::NotInstallable, "not an installed program"});
    const os::SwapFaultHook hook = [kill_after](os::SwapStep step) -> Result<> {
      // The way a power cut or a killed process stops an installation: no clean-up runs.
      if (kill_after && step == *kill_after)
        std::raise(SIGKILL);
      return {};
    };
    return updater::install_zip_package(*where, version, package, hook);
  };
}
#endif

} // namespace

Result<> UpdaterPlugin::initialize(AppHandle& app) {
  const Json* entry = app.context().config.plugin(kUpdaterPluginName);
  if (!entry)
    return fail(ErrorKind::NotFound, "the configuration has no updater entry");
  auto settings = settings_from(*entry, app.context().config.version);
  if (!settings)
    return std::unexpected(settings.error());
#ifdef FW_TEST_BUILD
  apply_test_overrides(*settings);
#endif
  // The key is read when a package is verified, not here: a key that does not read fails each
  // installation and leaves the program and its update checks running.
  if (!app.manage(std::make_shared<UpdaterPluginState>(UpdaterPluginState{std::move(*settings)})))
    return fail(ErrorKind::Invalid, "the updater plug-in was added twice");
  return {};
}

std::expected<Updater, updater::Error> build_updater(const AppHandle& app) {
  const auto* state = app.try_state<UpdaterPluginState>();
  if (!state)
    return std::unexpected(
        updater::Error{updater::ErrorKind::Misconfigured, "the updater plug-in was not added"});
  return Updater::create(state->settings);
}

} // namespace fw
