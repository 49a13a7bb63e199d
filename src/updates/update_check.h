#pragma once

// Looking for a newer release: the check that every starter shares (start-up and its six-hourly
// repeats, the menu and tray items, the update_check command). A found update is announced to
// window "main" with "zanto:update-ready" {"version"} and kept in PendingUpdate for update_install.
//
// Thread contract: every function blocks its thread for one manifest request; call them on the
// async run time's workers, never on the main thread. Any number may run at once.

#include "framework/core/app.h"

#include <optional>
#include <string>

namespace zanto {

inline constexpr char kUpdateReadyEvent[] = "zanto:update-ready";
inline constexpr std::string_view kCouldNotCheckForUpdates = "Could not check for updates";

struct UpdateCheckResult {
  bool available = false;
  std::optional<std::string> version; // present exactly when available
};

// {"available":false,"version":null} or {"available":true,"version":"1.2.0"}, keys in that order.
[[nodiscard]] fw::Json to_json(const UpdateCheckResult& result);
[[nodiscard]] std::string serialize_update_check_result(const UpdateCheckResult& result);

// One check. No "updater" entry, an updater that cannot be built and no newer release all answer
// "not available"; a failed check answers kCouldNotCheckForUpdates; a broken PendingUpdate
// answers "Update state unavailable" after the event has gone out.
[[nodiscard]] fw::Result<UpdateCheckResult> check_for_update(const fw::AppHandle& app);

// The update_check command: the trusted-caller guard, then one check, answered as JSON.
[[nodiscard]] fw::Result<fw::Json> update_check(const fw::CallingWindow& window,
                                                const fw::AppHandle& app);

} // namespace zanto
