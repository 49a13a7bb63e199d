#pragma once

// Where a restored window goes: its saved geometry fitted to the monitors there are now, so a
// file from another setup (or a damaged one) can neither make a window larger than the screen
// nor put it out of reach.
//
// Thread contract: a pure function, safe from any thread.

#include "framework/core/geometry.h"
#include "framework/plugins/window_state/window_state_file.h"

#include <optional>
#include <vector>

namespace fw::window_state {

struct Placement {
  std::optional<LogicalSize> size;          // inner size to restore, if any
  std::optional<PhysicalPosition> position; // outer position to restore, if any
};

// The rule, for monitors in physical pixels with their scale factors (monitors of no size are
// ignored):
// - no monitor at all: nothing is restored, since nothing can be checked;
// - the window's monitor is the one holding its saved top-left corner; when none does (the
//   monitor is gone, or no position was saved) it is the first, and no position is restored;
// - the size is cut to that monitor's size in logical pixels;
// - the position is moved, where needed, so that the window of that size lies on its monitor.
[[nodiscard]] Placement fit_to_monitors(const WindowRecord& record,
                                        const std::vector<Monitor>& monitors);

} // namespace fw::window_state
