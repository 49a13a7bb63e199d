#include "src/menu/menu_events.h"

#include "src/base/build_config.h"
#include "src/base/window_names.h"
#include "src/menu/zoom.h"
#include "src/updates/spawn_update_check.h"

#include <string_view>

namespace zanto {

namespace {

constexpr double kZoomStep = 0.1;

// The browser is handed these addresses as they are; a plain-text one would leak the visit.
static_assert(build_config::kHelpUrl.starts_with("https://"), "ZANTO_HELP_URL must be https");
static_assert(build_config::kContactUrl.starts_with("https://"),
              "ZANTO_CONTACT_URL must be https");

// Items that bring window "main" forward and then hand the web app a command.
struct CommandItem {
  std::string_view id;
  std::string_view command;
};
constexpr CommandItem kCommandItems[] = {
    {"settings", "open-settings"},     {"sign-out", "sign-out"},
    {"new-post", "new-post"},          {"new-kefo-chat", "new-kefo-chat"},
    {"go-home", "go-home"},            {"go-kefo", "go-kefo"},
    {"go-content", "go-content"},      {"go-calendar", "go-calendar"},
    {"search", "open-search"},         {"toggle-sidebar", "toggle-sidebar"},
    {"shortcuts", "open-shortcuts"},
};

// Items that run a fixed script in the page of window "main".
struct ScriptItem {
  std::string_view id;
  std::string_view script;
};
constexpr ScriptItem kScriptItems[] = {
    {"back", "history.back()"},
    {"forward", "history.forward()"},
    {"reload", "location.reload()"},
    {"zoom-reset", "document.body.style.zoom = '1'"},
};

// Unlike bringing the window forward from the tray, a minimised window stays minimised.
void show_and_focus(const fw::WindowHandle& main) {
  (void)main.show();
  (void)main.set_focus();
}

} // namespace

void emit_command_event(const fw::AppHandle& app, const std::string& name) {
  (void)app.emit_to(kMainWindow, "zanto:command", fw::Json{{"command", name}});
}

void on_app_menu_event(const fw::AppHandle& app, const std::string& id) {
  const auto main = app.window(kMainWindow);
  if (!main.exists())
    return;

  for (const auto& item : kCommandItems) {
    if (item.id == id) {
      show_and_focus(main);
      emit_command_event(app, std::string(item.command));
      return;
    }
  }
  for (const auto& item : kScriptItems) {
    if (item.id == id) {
      (void)main.eval(std::string(item.script));
      return;
    }
  }
  if (id == "quit")
    app.exit(0);
  else if (id == "about")
    emit_command_event(app, "open-about");
  else if (id == "check-updates")
    spawn_update_check(app);
  else if (id == "help")
    (void)app.open_url(std::string(build_config::kHelpUrl));
  else if (id == "report-issue")
    (void)app.open_url(std::string(build_config::kContactUrl));
  else if (id == "zoom-in")
    step_zoom(main, kZoomStep);
  else if (id == "zoom-out")
    step_zoom(main, -kZoomStep);
}

} // namespace zanto
