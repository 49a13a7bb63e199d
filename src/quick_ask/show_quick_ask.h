#pragma once

#include "framework/core/app.h"

namespace zanto {

// Places the Quick Ask window under the cursor's monitor, shows and focuses it; a window already
// shown stays up and is placed again. Window "main" is not touched. Main thread or any other.
//
// The Quick Ask window is not built yet: until it is, this does nothing. The tray calls it
// already so that its item needs no change when the window lands.
void show_quick_ask(const fw::AppHandle& app);

} // namespace zanto
