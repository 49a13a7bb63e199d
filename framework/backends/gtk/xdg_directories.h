#pragma once

#include "framework/core/platform.h"

#include <string>

namespace fw::gtk {

// $XDG_CONFIG_HOME/ID (roaming), $XDG_DATA_HOME/ID (local) and the XDG download folder, with the
// XDG Base Directory defaults when a variable is unset, empty or relative. Read from the
// environment at each call (GLib caches its answers for the process's life). Any thread.
AppDirectories xdg_directories(const std::string& app_identifier);

} // namespace fw::gtk
