#pragma once

namespace zanto {

// Shared state: whether the Quick Ask shortcut (Alt+Shift+Space) was registered at start-up.
// Set once by the setup step and never changed, so any thread may read it.
struct ShortcutRegistered {
  bool registered = false;
};

} // namespace zanto
