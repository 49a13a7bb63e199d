#pragma once

// The GTK 3 + WebKitGTK 4.1 backend, for a program's `main` to hand to the builder. This header
// names no toolkit type.

#include "framework/core/platform.h"

#include <memory>

namespace fw::gtk {

// Call early, before the program starts threads of its own: it drops relative XDG_* folder
// variables from the process's environment (see xdg_directories.h).
std::unique_ptr<Platform> create_platform();

} // namespace fw::gtk
