#pragma once

#include "framework/core/geometry.h"

#include <optional>
#include <vector>

namespace fw::gtk {

// The monitors in GDK's order (stable while the layout does not change), in physical pixels.
// Main thread only.
std::vector<Monitor> list_monitors();
// The pointer's position on the screen in physical pixels; nullopt without a pointer.
std::optional<PhysicalPosition> pointer_position();

} // namespace fw::gtk
