#pragma once

#include "framework/core/app.h"

namespace zanto {

// Starts a one-shot update check in the background and returns at once; nothing waits for it.
// Main thread or any other.
//
// The update check is not built yet: until it is, this does nothing. The menu and the tray call
// it already so that their items need no change when it lands.
void spawn_update_check(const fw::AppHandle& app);

} // namespace zanto
