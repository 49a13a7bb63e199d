/*
 * Dispatches tray events. A click on the icon shows window "main". Menu items either forward a
 * web-app command through emit_command, or show a window, start an update check or quit.
 */
#include "src/tray/tray_events.h"

#include "src/main_window/helpers.h"
#include "src/quick_ask/quick_ask_window.h"
#include "src/updates/spawn_update_check.h"

#include <string_view>

namespace zanto {

namespace {

// Items that bring window "main" forward and hand the web app a command.
struct CommandItem {
  std::string_view id;
  std::string_view command;
};
// Each id here also appears in the tray menu's entries; the second string is what emit_command
// hands the web app.
constexpr CommandItem kCommandItems[] = {
    {"tray-new-post", "new-post"},       {"tray-search", "open-search"},
    {"tray-calendar", "go-calendar"},    {"tray-settings", "open-settings"},
    {"tray-approvals", "go-approvals"},
};

} // namespace

void on_tray_icon_event(fw::AppHandle app, fw::TrayEventKind kind) {
  if (kind == fw::TrayEventKind::Click)
    show_main_window(app);
}

void on_tray_menu_event(fw::AppHandle app, const std::string& id) {
  for (const auto& item : kCommandItems) {
    if (item.id == id) {
      emit_command(app, std::string(item.command));
      return;
    }
  }
  if (id == "tray-kefo")
    show_quick_ask(app);
  else if (id == "tray-open")
    show_main_window(app);
  else if (id == "tray-updates")
    spawn_update_check(app);
  else if (id == "tray-quit")
    app.exit(0);
}

} // namespace zanto
