#include "src/main_window/helpers.h"

#include "src/base/window_names.h"

namespace zanto {

void show_main_window(const fw::AppHandle& app) {
  auto window = app.window(kMainWindow);
  if (!window.exists())
    return;
  // Window operations on our own windows never report failure to the user.
  (void)window.show();
  (void)window.unminimize();
  (void)window.set_focus();
}

void emit_command(const fw::AppHandle& app, const std::string& name) {
  show_main_window(app);
  (void)app.emit_to(kMainWindow, "zanto:command", fw::Json{{"command", name}});
}

} // namespace zanto
