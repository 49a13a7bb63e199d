/*
 * Registers system-wide shortcuts through keybinder on X11. Accelerators are first converted to
 * GTK syntax, whose fixed modifier order means equal combinations become equal keys in bound_.
 * Each binding owns a heap handler that keybinder frees, and the destructor unbinds everything
 * still in bound_.
 */
#include "framework/backends/gtk/global_shortcuts.h"

#include "framework/backends/gtk/accelerator.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

namespace fw::gtk {
namespace {

using StateHandler = std::function<void(bool)>;

void on_key(const char*, void* data) {
  // This is called from keybinder's C code, so exceptions from the handler are swallowed.
  try {
    (*static_cast<StateHandler*>(data))(true);
  } catch (...) {
  }
}

} // namespace

GlobalShortcuts::~GlobalShortcuts() {
  for (const auto& [keystring, bound] : bound_)
    keybinder_unbind_all(keystring.c_str());
}

Result<> GlobalShortcuts::add(const std::string& accelerator,
                              std::function<void(bool pressed)> on_state) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display))
    return fail("Global shortcuts need an X11 session");
  auto keystring = to_gtk_accelerator(accelerator);
  if (!keystring)
    return std::unexpected(keystring.error());
  // "Shift+Ctrl+A" and "Ctrl+Shift+A" give the same key here, so both count as one shortcut.
  if (bound_.contains(*keystring))
    return fail("The shortcut " + accelerator + " is already registered");
  // keybinder_init runs once, on the first add that passes the checks above.
  if (!initialised_) {
    keybinder_init();
    initialised_ = true;
  }
  // keybinder owns the handler copy and frees it when the binding goes.
  auto* handler = new StateHandler(std::move(on_state));
  if (!keybinder_bind_full(keystring->c_str(), &on_key, handler,
                           [](void* data) { delete static_cast<StateHandler*>(data); })) {
    delete handler;
    return fail("The shortcut " + accelerator + " is in use by another application");
  }
  bound_.emplace(*keystring, true);
  return {};
}

Result<> GlobalShortcuts::remove(const std::string& accelerator) {
  auto keystring = to_gtk_accelerator(accelerator);
  if (!keystring)
    return std::unexpected(keystring.error());
  auto it = bound_.find(*keystring);
  if (it == bound_.end())
    return fail("The shortcut " + accelerator + " is not registered");
  keybinder_unbind_all(keystring->c_str());
  bound_.erase(it);
  return {};
}

} // namespace fw::gtk
