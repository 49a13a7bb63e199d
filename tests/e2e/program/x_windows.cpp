#include "tests/e2e/program/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <memory>
#include <optional>

namespace zanto::test {
namespace {

struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

DisplayPtr open_display() {
  return DisplayPtr(XOpenDisplay(nullptr));
}

std::optional<pid_t> window_pid(Display* display, Window window) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None)
    return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<pid_t> pid;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1)
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  if (data)
    XFree(data);
  return pid;
}

} // namespace

std::vector<XWindowId> windows_of(pid_t pid) {
  std::vector<XWindowId> found;
  auto display = open_display();
  if (!display)
    return found;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children,
                  &count))
    return found;
  for (unsigned int i = 0; i < count; ++i)
    if (window_pid(display.get(), children[i]) == pid)
      found.push_back(children[i]);
  if (children)
    XFree(children);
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
    if (focus == window)
      return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display.get(), focus, &root, &parent, &children, &count))
      return false;
    if (children)
      XFree(children);
    if (parent == root)
      return false;
    focus = parent;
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
  XMoveWindow(display.get(), window, position.x, position.y);
  XSync(display.get(), False);
  return true;
}

} // namespace zanto::test
