#pragma once

// The GTK 3 + WebKitGTK 4.1 backend, for a program's `main` to hand to the builder. This header
// names no toolkit type.

#include "framework/core/platform.h"

#include <memory>

namespace fw::gtk {

std::unique_ptr<Platform> create_platform();

} // namespace fw::gtk
