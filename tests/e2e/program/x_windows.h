#pragma once

// The program's top-level windows as an X client sees them, with or without a window manager:
// found by the process that owns them, asked whether they are shown and focused and where they
// are, and asked to close. Each call opens its own short connection to $DISPLAY; any thread.

#include "tests/support/child_process.h"

#include <expected>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zanto::test {

using XWindowId = unsigned long;

// The top-level windows whose _NET_WM_PID is `pid`, shown or not, also inside a window manager's
// frames. GDK's client leader window carries the pid too but is never shown.
std::vector<XWindowId> windows_of(pid_t pid);
// The first shown top-level window of `pid`; 0 when it has none.
XWindowId shown_window_of(pid_t pid);
// Mapped and on screen.
bool is_viewable(XWindowId window);
// Whether the keyboard focus is in `window`.
bool has_focus(XWindowId window);
// Sends WM_DELETE_WINDOW, as a window manager's close button does; false when it was not sent.
bool request_close(XWindowId window);

// Where a top-level window is on the screen and its size, as the user moved and sized it.
struct XGeometry {
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  bool operator==(const XGeometry&) const = default;
};
// "X,Y WIDTHxHEIGHT", for test messages.
std::string describe(const std::optional<XGeometry>& geometry);
std::optional<XGeometry> geometry_of(XWindowId window);
struct XPosition {
  int x = 0;
  int y = 0;
  bool operator==(const XPosition&) const = default;
};
// Where the window is; nothing for no window.
std::optional<XPosition> position_of(XWindowId window);
// Moves the window as a window manager would for a user's drag; false when the request could
// not be sent. (Without a window manager GTK puts back a size set from outside, so there is no
// resize here.)
bool move_to(XWindowId window, const XPosition& position);

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};
// The top-left corner on the screen of what the user sees of `window`: its window manager's frame
// (the root window's child that holds it), or the window itself without one.
std::optional<ScreenPoint> frame_position(XWindowId window);

// Starts openbox on $DISPLAY and waits (bounded) until it manages the screen. The window
// manager ends with the returned process.
std::expected<ChildProcess, std::string> start_window_manager();

} // namespace zanto::test
