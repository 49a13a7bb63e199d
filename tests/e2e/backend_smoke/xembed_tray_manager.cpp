/*
 * Plays the tray side of the system-tray protocol on its own X connection, so a test can tell
 * whether a process asks to dock an icon. The constructor claims the screen's tray selection with
 * a 1x1 window and broadcasts MANAGER; window_ is set only after that succeeds, and
 * wait_for_dock_from returns false without it. Waiting drains queued events and matches dock
 * requests whose icon window's _NET_WM_PID names the wanted process.
 */
#include "tests/e2e/backend_smoke/xembed_tray_manager.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <string>

namespace zanto::test {
namespace {

// Opcode carried in data.l[1] of a _NET_SYSTEM_TRAY_OPCODE message asking the tray to dock the
// icon window in data.l[2].
constexpr long kRequestDock = 0;

} // namespace

XembedTrayManager::XembedTrayManager() {
  display_ = XOpenDisplay(nullptr);
  if (!display_)
    return;
  const int screen = DefaultScreen(display_);
  const Window root = RootWindow(display_, screen);
  const std::string selection_name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  const Atom selection = XInternAtom(display_, selection_name.c_str(), False);
  opcode_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_OPCODE", False);
  const Window window = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display_, selection, window, CurrentTime);
  // Another tray may already hold the selection; the manager then stays false and waits for
  // nothing.
  if (XGetSelectionOwner(display_, selection) != window) {
    XDestroyWindow(display_, window);
    return;
  }
  // The announcement icons wait for when they started before the tray.
  XClientMessageEvent manager{};
  manager.type = ClientMessage;
  manager.window = root;
  manager.message_type = XInternAtom(display_, "MANAGER", False);
  manager.format = 32;
  manager.data.l[0] = CurrentTime;
  manager.data.l[1] = static_cast<long>(selection);
  manager.data.l[2] = static_cast<long>(window);
  XSendEvent(display_, root, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&manager));
  XFlush(display_);
  window_ = window;
}

XembedTrayManager::~XembedTrayManager() {
  if (display_)
    XCloseDisplay(display_);
}

pid_t XembedTrayManager::window_pid(Window window) {
  const Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  // Reads a single 32-bit item, which Xlib returns as a long; any failure or mismatch leaves the
  // result 0.
  if (XGetWindowProperty(display_, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &remaining, &data) == Success &&
      data && format == 32 && count == 1)
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  if (data)
    XFree(data);
  return pid;
}

bool XembedTrayManager::wait_for_dock_from(pid_t pid, std::chrono::seconds limit) {
  if (!window_)
    return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.message_type == opcode_ &&
          event.xclient.data.l[1] == kRequestDock &&
          window_pid(static_cast<Window>(event.xclient.data.l[2])) == pid)
        return true;
    }
    // Blocks until the X socket has data or 200 ms pass, so the loop neither spins nor overshoots
    // the deadline by much more than that.
    pollfd ready{ConnectionNumber(display_), POLLIN, 0};
    (void)poll(&ready, 1, 200);
  }
  return false;
}

} // namespace zanto::test
