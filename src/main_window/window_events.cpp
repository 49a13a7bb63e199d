#include "src/main_window/window_events.h"

#include "src/base/window_names.h"
#include "src/settings/settings.h"

namespace zanto {

namespace {

bool keep_in_background(const fw::AppHandle& app) {
  auto dir = settings_dir(app);
  return dir ? load_settings(*dir) : kDefaultKeepInBackground;
}

} // namespace

void on_window_event(const fw::WindowHandle& window, fw::WindowEvent& event) {
  using Kind = fw::WindowEvent::Kind;
  if (window.label() == kQuickAskWindow && event.kind == Kind::Unfocused) {
    // Quick Ask is a transient prompt: clicking elsewhere dismisses it.
    (void)window.hide();
    return;
  }
  if (window.label() == kMainWindow && event.kind == Kind::CloseRequested) {
    if (keep_in_background(window.app())) {
      // Hide instead of closing, so the tray can bring the window back with its page intact.
      event.prevent_close();
      (void)window.hide();
    } else {
      // Closing the main window ends the program: the hidden Quick Ask bar must not keep a
      // process running that nothing can show again.
      window.app().exit(0);
    }
  }
}

} // namespace zanto
