#pragma once

#include "framework/core/error.h"

#include <string>
#include <string_view>

namespace fw::gtk {

// Translates the framework's accelerator syntax ("CmdOrCtrl+Shift+N", "CmdOrCtrl+\\",
// "Alt+Shift+Space") into GTK's ("<Control><Shift>n"), which keybinder reads too. CmdOrCtrl is
// Control here. Modifiers come out in one fixed order, so equal combinations give equal strings.
// Pure; any thread.
[[nodiscard]] Result<std::string> to_gtk_accelerator(std::string_view accelerator);

} // namespace fw::gtk
