#pragma once

// Installing the update that the latest finding check left in PendingUpdate: the package is
// downloaded into memory, its minisign signature checked against the configured key, then handed
// to the updater's installer; when that returns, the program restarts as the new version.
//
// Thread contract: blocks for the download and the installation; runs on an async run-time
// worker, never on the main thread.

#include "framework/core/app.h"

#include <string_view>

namespace zanto {

inline constexpr std::string_view kNoUpdateIsReady = "No update is ready";
inline constexpr std::string_view kUpdateCouldNotBeInstalled =
    "Update could not be installed. Zanto will keep running.";

// The update_install command. Takes the update out of PendingUpdate (it is not put back after a
// failure: a later check finds it again). On success the program ends in order (its window
// state saved) and starts again as the new version; the answer, null, comes after the loop has
// ended, so no page receives it (a headless test does).
[[nodiscard]] fw::Result<fw::Json> update_install(const fw::CallingWindow& window,
                                                  const fw::AppHandle& app);

} // namespace zanto
