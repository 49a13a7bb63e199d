#pragma once

#include "framework/core/error.h"

#include <functional>
#include <map>
#include <string>

namespace fw::gtk {

// System-wide key combinations through keybinder (an X11 key grab). Wayland offers no grab, so
// registration fails there. keybinder reports presses only: `on_state` is called with true on
// each press and never with false.
// Main thread only.
class GlobalShortcuts {
public:
  GlobalShortcuts() = default;
  ~GlobalShortcuts();
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // Fails when the display is not X11, the accelerator does not parse, it is registered here
  // already, or another client holds the combination.
  [[nodiscard]] Result<> add(const std::string& accelerator,
                             std::function<void(bool pressed)> on_state);
  [[nodiscard]] Result<> remove(const std::string& accelerator);

private:
  bool initialised_ = false;
  // GTK accelerator string -> bound (keybinder owns the handler data until unbound).
  std::map<std::string, bool> bound_;
};

} // namespace fw::gtk
