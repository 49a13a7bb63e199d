/*
 * Answers questions about X windows for end-to-end tests through Xlib. Each public call opens its
 * own connection through open_display and closes it when the DisplayPtr leaves scope, so calls
 * share no connection or state. windows_of walks the tree from the root by _NET_WM_PID, and
 * shown_window_of keeps the first viewable hit. has_focus and frame_position climb parents with
 * XQueryTree. request_close and move_to send one request and XSync it. start_window_manager spawns
 * openbox and polls until the screen's WM_S selection has an owner.
 */
#include "tests/e2e/program/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace zanto::test {
namespace {

// Closes the connection whenever a DisplayPtr is destroyed, so every early return below also
// releases it.
struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

// Windows come and go while they are looked at; a request about one that has just gone fails
// instead of ending the test process (Xlib's default handler exits).
int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

DisplayPtr open_display() {
  // The handler is process-wide; setting it on every open puts it in place before the first
  // request of any call.
  XSetErrorHandler(ignore_x_error);
  return DisplayPtr(XOpenDisplay(nullptr));
}

std::vector<Window> children_of(Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count))
    return {};
  std::vector<Window> found(children, children + count);
  if (children)
    XFree(children);
  return found;
}

std::optional<Window> parent_of(Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count))
    return std::nullopt;
  if (children)
    XFree(children);
  return parent;
}

std::optional<pid_t> window_pid(Display* display, Window window) {
  // Only-if-exists is True, so when no client has ever set _NET_WM_PID the atom is not created and
  // no window can match.
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None)
    return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<pid_t> pid;
  // Asks for one 32-bit CARDINAL; a missing property, another type or more items leave pid empty.
  // Xlib hands back format-32 data as an array of C long, which is why the value is read as
  // unsigned long.
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1)
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  if (data)
    XFree(data);
  return pid;
}

} // namespace

namespace {

// A window manager puts each top-level window into a frame of its own (a frame may hold another
// level of its own windows), so the search goes two levels below the root's children.
void collect_windows_of(Display* display, Window parent, pid_t pid, int levels_below,
                        std::vector<XWindowId>& found) {
  // A matching child is kept and not searched further; a non-matching one is searched while levels
  // remain. Started at the root with 2, this reaches the root's children, their children and
  // theirs: three levels in all.
  for (const Window child : children_of(display, parent)) {
    if (window_pid(display, child) == pid)
      found.push_back(child);
    else if (levels_below > 0)
      collect_windows_of(display, child, pid, levels_below - 1, found);
  }
}

} // namespace

std::vector<XWindowId> windows_of(pid_t pid) {
  std::vector<XWindowId> found;
  auto display = open_display();
  if (display)
    collect_windows_of(display.get(), DefaultRootWindow(display.get()), pid, 2, found);
  return found;
}

XWindowId shown_window_of(pid_t pid) {
  for (const auto window : windows_of(pid))
    if (is_viewable(window))
      return window;
  return 0;
}

bool is_viewable(XWindowId window) {
  auto display = open_display();
  XWindowAttributes attributes{};
  // A window that has vanished makes XGetWindowAttributes return 0, its error being swallowed, so
  // the answer is false.
  return display && XGetWindowAttributes(display.get(), window, &attributes) &&
         attributes.map_state == IsViewable;
}

bool has_focus(XWindowId window) {
  auto display = open_display();
  if (!display)
    return false;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display.get(), &focus, &revert);
  // GDK may give the focus to a child of the toplevel that stands for it.
  while (focus != None && focus != PointerRoot) {
    // With focus on a child C of toplevel T, C does not match and its parent T does. Reaching the
    // root, a failed query, None or PointerRoot all answer false.
    if (focus == window)
      return true;
    const auto parent = parent_of(display.get(), focus);
    if (!parent || *parent == DefaultRootWindow(display.get()))
      return false;
    focus = *parent;
  }
  return false;
}

bool request_close(XWindowId window) {
  auto display = open_display();
  if (!display)
    return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask sends the event to the client that created the window. Non-zero means only
  // that Xlib accepted the request, not that anything closed.
  const bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
  XSync(display.get(), False);
  return sent;
}

std::optional<XGeometry> geometry_of(XWindowId window) {
  auto display = open_display();
  XWindowAttributes attributes{};
  if (!display || !XGetWindowAttributes(display.get(), window, &attributes))
    return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  // Translating the window's own origin to the root gives its screen position; attributes.x and y
  // are relative to the parent, which under a window manager is the frame.
  if (!XTranslateCoordinates(display.get(), window, attributes.root, 0, 0, &x, &y, &child))
    return std::nullopt;
  return XGeometry{x, y, static_cast<unsigned>(attributes.width),
                   static_cast<unsigned>(attributes.height)};
}

std::string describe(const std::optional<XGeometry>& geometry) {
  if (!geometry)
    return "no window";
  return std::to_string(geometry->x) + "," + std::to_string(geometry->y) + " " +
         std::to_string(geometry->width) + "x" + std::to_string(geometry->height);
}

std::optional<XPosition> position_of(XWindowId window) {
  if (window == 0)
    return std::nullopt;
  const auto geometry = geometry_of(window);
  return geometry ? std::optional(XPosition{geometry->x, geometry->y}) : std::nullopt;
}

bool move_to(XWindowId window, const XPosition& position) {
  auto display = open_display();
  if (!display)
    return false;
  // Under a window manager the move may be handed to it instead; true means only that the request
  // was flushed.
  XMoveWindow(display.get(), window, position.x, position.y);
  XSync(display.get(), False);
  return true;
}

std::optional<ScreenPoint> frame_position(XWindowId window) {
  auto display = open_display();
  if (!display)
    return std::nullopt;
  const Window root = DefaultRootWindow(display.get());
  Window outer = window;
  // Climbs until the parent is the root, leaving outer as the root's child that holds window. A
  // nullopt parent compares unequal to root, so it enters the loop and ends the search there.
  for (auto parent = parent_of(display.get(), outer); parent != root;
       parent = parent_of(display.get(), outer)) {
    if (!parent)
      return std::nullopt;
    outer = *parent;
  }
  Window geometry_root = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display.get(), outer, &geometry_root, &x, &y, &width, &height, &border,
                    &depth))
    return std::nullopt;
  return ScreenPoint{x, y};
}

std::expected<ChildProcess, std::string> start_window_manager() {
  auto manager = ChildProcess::spawn({"openbox", "--sm-disable"}, ChildPipes::Inherit);
  if (!manager)
    return std::unexpected("openbox did not start: " + manager.error());
  // A window manager holds the selection WM_S<screen> while it manages that screen.
  const auto managing = [] {
    auto display = open_display();
    if (!display)
      return false;
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(display.get()));
    return XGetSelectionOwner(display.get(), XInternAtom(display.get(), selection.c_str(),
                                                         False)) != None;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls every 50 ms until an owner appears or 20 seconds pass.
  while (!managing()) {
    if (std::chrono::steady_clock::now() > deadline)
      return std::unexpected("openbox did not take the screen within 20 s");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return manager;
}

} // namespace zanto::test
