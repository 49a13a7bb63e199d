/*
 * Creates and drives the Quick Ask bar window. It is created once, hidden, with navigation limited
 * to local pages. Every later operation looks the window up by label through existing_bar and does
 * nothing when it is gone. A press of the global shortcut toggles it, and showing it first moves
 * it onto the monitor under the cursor before showing and focusing.
 */
#include "src/quick_ask/quick_ask_window.h"

#include "framework/plugins/services/service_plugins.h"
#include "framework/url/url.h"
#include "src/base/web_app_origin.h"
#include "src/base/window_names.h"
#include "src/quick_ask/placement.h"

namespace zanto {

namespace {

// The bar is created once; once closed it stays gone, and every operation does nothing.
std::optional<fw::WindowHandle> existing_bar(const fw::AppHandle& app) {
  auto window = app.window(kQuickAskWindow);
  if (!window.exists())
    return std::nullopt;
  return window;
}

} // namespace

fw::Result<> create_quick_ask_window(const fw::AppHandle& app) {
  fw::WindowSpec spec;
  spec.label = kQuickAskWindow;
  spec.url = "quick-ask.html";
  spec.title = "Ask Kefo";
  spec.inner_size = fw::LogicalSize{kQuickAskWidth, kQuickAskMinHeight};
  spec.decorations = false;
  spec.transparent = true;
  spec.always_on_top = true;
  spec.skip_taskbar = true;
  spec.resizable = false;
  spec.visibility = fw::Visibility::Hidden;
  // Most runs never open the bar: its page process would hold well over 100 MB and compete with
  // the web app's first load.
  spec.load_when_first_shown = true;
  spec.shadow = false;
  spec.visible_on_all_workspaces = true;
  // The local origin is captured by value when the window is built, so the handler needs no app
  // handle later.
  spec.on_navigation = [local = app.local_page_origin()](const std::string& url) {
    return on_quick_ask_navigation(local, url);
  };
  return app.create_window(std::move(spec));
}

bool on_quick_ask_navigation(const fw::LocalPageOrigin& local, const std::string& url) {
  auto parsed = fw::url::parse(url);
  // A URL that does not parse is refused, as is any URL outside the app's local origin.
  return parsed && is_app_local_url(*parsed, local);
}

bool register_quick_ask_shortcut(const fw::AppHandle& app) {
  auto* plugin = app.plugin<fw::GlobalShortcutPlugin>();
  return plugin &&
         plugin->register_shortcut(app, std::string(kQuickAskShortcut), on_quick_ask_shortcut)
             .has_value();
}

void on_quick_ask_shortcut(const fw::AppHandle& app, bool pressed) {
  if (pressed)
    toggle_quick_ask(app);
}

void toggle_quick_ask(const fw::AppHandle& app) {
  auto bar = existing_bar(app);
  if (!bar)
    return;
  // A visibility that cannot be read falls through to show, just as false does.
  if (auto visible = bar->is_visible(); visible && *visible) {
    (void)bar->hide();
    return;
  }
  show_quick_ask(app);
}

void show_quick_ask(const fw::AppHandle& app) {
  auto bar = existing_bar(app);
  if (!bar)
    return;
  // Without a cursor position, or with no monitor holding it, the bar keeps its previous position
  // but is still shown.
  if (auto cursor = app.cursor_position()) {
    if (auto position = quick_ask_position(app.monitors(), *cursor))
      (void)bar->set_position(*position);
  }
  (void)bar->show();
  (void)bar->set_focus();
}

void hide_quick_ask(const fw::AppHandle& app) {
  if (auto bar = existing_bar(app))
    (void)bar->hide();
}

} // namespace zanto
