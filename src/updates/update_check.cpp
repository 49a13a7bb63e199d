/*
 * Runs one update check and reports its result. check_for_update asks the configured updater for a
 * newer release, announces a found one to the main window and then stores it in PendingUpdate.
 * update_check puts the trusted-caller guard in front of that check and returns the result as JSON
 * built by to_json.
 */
#include "src/updates/update_check.h"

#include "framework/plugins/updater/updater_plugin.h"
#include "src/base/caller_guards.h"
#include "src/base/window_names.h"
#include "src/updates/pending_update.h"

namespace zanto {

fw::Json to_json(const UpdateCheckResult& result) {
  fw::Json json = fw::Json::object();
  json["available"] = result.available;
  // An absent version becomes JSON null, so the "version" key is present in both shapes of the
  // answer.
  json["version"] = result.version ? fw::Json(*result.version) : fw::Json(nullptr);
  return json;
}

std::string serialize_update_check_result(const UpdateCheckResult& result) {
  return to_json(result).dump();
}

fw::Result<UpdateCheckResult> check_for_update(const fw::AppHandle& app) {
  if (!app.context().config.plugin(fw::kUpdaterPluginName))
    return UpdateCheckResult{};
  auto updater = fw::build_updater(app);
  if (!updater)
    return UpdateCheckResult{};
  auto found = updater->check();
  if (!found)
    return fw::fail(std::string(kCouldNotCheckForUpdates));
  // The outer result says whether the check itself worked; the inner value says whether a newer
  // release exists, and an empty one is the ordinary "nothing new" answer.
  if (!*found)
    return UpdateCheckResult{};
  const std::string version = (*found)->version();
  // Announced before it is stored, so a listener may already call update_install.
  (void)app.emit_to(kMainWindow, kUpdateReadyEvent, fw::Json{{"version", version}});
  auto slot = app.state<PendingUpdate>().lock();
  if (!slot)
    return fw::fail(slot.error());
  (*slot)->put(std::move(**found));
  return UpdateCheckResult{true, version};
}

fw::Result<fw::Json> update_check(const fw::CallingWindow& window, const fw::AppHandle& app) {
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  auto result = check_for_update(app);
  if (!result)
    return std::unexpected(result.error());
  return to_json(*result);
}

} // namespace zanto
