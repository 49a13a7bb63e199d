#pragma once

#include <X11/Xlib.h>
#include <chrono>
#include <sys/types.h>

namespace zanto::test {

// The part of an old-style (XEmbed) system tray that an icon talks to: it owns the screen's
// _NET_SYSTEM_TRAY selection, announces itself, and hears dock requests. It embeds nothing.
// On its own X connection; any one thread.
class XembedTrayManager {
public:
  XembedTrayManager();
  ~XembedTrayManager();
  XembedTrayManager(const XembedTrayManager&) = delete;
  XembedTrayManager& operator=(const XembedTrayManager&) = delete;

  explicit operator bool() const { return window_ != 0; }
  // Waits up to `limit` for a dock request from a window of process `pid`.
  bool wait_for_dock_from(pid_t pid, std::chrono::seconds limit);

private:
  pid_t window_pid(Window window);

  Display* display_ = nullptr;
  Window window_ = 0;
  Atom opcode_ = 0;
};

} // namespace zanto::test
