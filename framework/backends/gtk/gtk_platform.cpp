/*
 * Implements the platform on GTK. `init` opens the display and builds one web context whose asset
 * requests go to the host and whose downloads are matched back to the window that started them.
 * Windows and tray icons live in maps keyed by label and id. Menu, tray and predefined actions are
 * posted to the main loop rather than run inline, then forwarded to the host or applied to a
 * window. Menu text and enabled state are changed in the stored app menu, in each window's menu
 * and in each tray together. `init` must succeed before windows are created, and teardown clears
 * windows and trays before the web context.
 */
#include "framework/backends/gtk/gtk_platform.h"

#include "framework/backends/gtk/display_queries.h"
#include "framework/backends/gtk/download_watch.h"
#include "framework/backends/gtk/gtk_backend.h"
#include "framework/backends/gtk/notification_settings.h"
#include "framework/backends/gtk/notifier.h"
#include "framework/backends/gtk/opener.h"
#include "framework/backends/gtk/session_bus_check.h"
#include "framework/backends/gtk/xdg_directories.h"
#include "framework/os/restart.h"

#include <gtk/gtk.h>
#include <system_error>
#include <utility>

namespace fw::gtk {
namespace {

// Calls `done` with an error if nobody took it.
class SettleOnce {
public:
  explicit SettleOnce(NotifyDone done) : done_(std::move(done)) {}
  SettleOnce(const SettleOnce&) = delete;
  SettleOnce& operator=(const SettleOnce&) = delete;
  // If `take` was never called, for instance because the queue destroyed the posted closure
  // without running it, the caller is still answered with a failure instead of never hearing back.
  ~SettleOnce() {
    if (done_)
      done_(fail("The event loop has ended"));
  }
  // Hands the callback out and leaves `done_` empty, so the destructor no longer fails it.
  NotifyDone take() { return std::exchange(done_, nullptr); }

private:
  NotifyDone done_;
};

// Visits every item of a menu model with the given id.
template <class Visit>
bool for_each_with_id(std::vector<MenuItem>& items, const std::string& id, const Visit& visit) {
  // Matches at any depth are all visited, so an id used twice updates both items; the result is
  // true when at least one item matched.
  bool found = false;
  for (auto& item : items) {
    if (item.id == id) {
      visit(item);
      found = true;
    }
    // The recursive call comes first so it runs even once `found` is already true; with `found ||
    // ...` short-circuiting, deeper items would be skipped.
    found = for_each_with_id(item.children, id, visit) || found;
  }
  return found;
}

// Null marks an item that is not an editing command, which sends `run_predefined` on to its
// window-action switch.
const char* editing_command(PredefinedItem which) {
  switch (which) {
  case PredefinedItem::Undo:
    return WEBKIT_EDITING_COMMAND_UNDO;
  case PredefinedItem::Redo:
    return WEBKIT_EDITING_COMMAND_REDO;
  case PredefinedItem::Cut:
    return WEBKIT_EDITING_COMMAND_CUT;
  case PredefinedItem::Copy:
    return WEBKIT_EDITING_COMMAND_COPY;
  case PredefinedItem::Paste:
    return WEBKIT_EDITING_COMMAND_PASTE;
  case PredefinedItem::SelectAll:
    return WEBKIT_EDITING_COMMAND_SELECT_ALL;
  default:
    return nullptr;
  }
}

} // namespace

GtkPlatform::GtkPlatform() = default;

// Windows are built with a reference to `*context_`, so they are cleared before the context is
// reset.
GtkPlatform::~GtkPlatform() {
  windows_.clear();
  trays_.clear();
  context_.reset();
}

// `host_` is set only after the display opens, so `create_window_impl` keeps refusing while `init`
// has failed.
Result<> GtkPlatform::init(PlatformHost& host) {
  if (!gtk_init_check(nullptr, nullptr))
    return fail("Cannot open the display");
  host_ = &host;
  context_ = std::make_unique<WebContext>(
      [this](const std::string& path) { return host_->serve_asset(path); },
      [this](WebKitDownload* download) { start_download(download); },
      engine_folders(g_get_prgname() ? g_get_prgname() : ""));
  return {};
}

int GtkPlatform::run(std::function<void()> on_ready) {
  return loop_.run(std::move(on_ready));
}

void GtkPlatform::post(std::function<void()> task) {
  loop_.queue()->post(std::move(task));
}

void GtkPlatform::quit(int code) {
  loop_.quit(code);
}

WebWindow* GtkPlatform::find_window(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

Result<> GtkPlatform::create_window_impl(const WindowSpec& spec) {
  if (!host_)
    return fail("The platform is not initialised");
  auto window =
      std::make_unique<WebWindow>(spec, *context_, *host_, *this, loop_.queue(), document_ids_);
  // Undecorated windows (popups such as a quick-entry box) get no menu bar.
  if (app_menu_ && spec.decorations)
    window->set_menu(app_menu_, window_menu_actions(spec.label));
  windows_.emplace(spec.label, std::move(window));
  return {};
}

std::vector<std::string> GtkPlatform::window_labels() {
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_)
    labels.push_back(label);
  return labels;
}

// Expects `label` to be in the map, because the iterator is used without a check.
void GtkPlatform::destroy_impl(const std::string& label) {
  auto it = windows_.find(label);
  // Out of the map first, so the host sees the window gone when it hears of it.
  auto window = std::move(it->second);
  windows_.erase(it);
  window.reset();
  // Tray predefined actions aim at `last_focused_`; clearing it stops them from reaching a window
  // created later under the same label.
  if (last_focused_ == label)
    last_focused_.clear();
  WindowEvent event;
  event.kind = WindowEvent::Kind::Destroyed;
  host_->on_window_event(label, event);
}

std::vector<Monitor> GtkPlatform::monitors() {
  return list_monitors();
}

std::optional<PhysicalPosition> GtkPlatform::cursor_position() {
  return pointer_position();
}

// The host can set `close_prevented` on the event to keep the window open.
void GtkPlatform::close_requested(const std::string& label) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::CloseRequested;
  host_->on_window_event(label, event);
  // The host may have destroyed the window itself while handling the request.
  if (!event.close_prevented && has_window(label))
    (void)destroy(label);
}

void GtkPlatform::window_event(const std::string& label, WindowEvent::Kind kind) {
  // Recorded so that tray menus, which belong to no window, know which window their window actions
  // apply to.
  if (kind == WindowEvent::Kind::Focused)
    last_focused_ = label;
  WindowEvent event;
  event.kind = kind;
  host_->on_window_event(label, event);
}

MenuActions GtkPlatform::window_menu_actions(const std::string& label) {
  // Posted, not run inline: a handler may replace or destroy the very menu being activated.
  MenuActions actions;
  actions.on_item = [this](const std::string& id) {
    post([this, id] { host_->on_menu_event(id); });
  };
  actions.on_predefined = [this, label](PredefinedItem which) {
    post([this, label, which] { run_predefined(label, which); });
  };
  return actions;
}

// The window is looked up again because the task was posted and the window may have been destroyed
// meanwhile; a missing label does nothing. Example: Copy maps to the WebKit copy command and
// returns before the switch, whereas Maximize toggles the state read from `is_maximized`.
void GtkPlatform::run_predefined(const std::string& label, PredefinedItem which) {
  WebWindow* window = find_window(label);
  if (!window)
    return;
  if (const char* command = editing_command(which)) {
    webkit_web_view_execute_editing_command(window->view(), command);
    return;
  }
  switch (which) {
  case PredefinedItem::Hide:
    (void)window->hide();
    break;
  case PredefinedItem::HideOthers:
    // Hides every window except `label`, decorated or not.
    for (auto& [other, w] : windows_)
      if (other != label)
        (void)w->hide();
    break;
  case PredefinedItem::CloseWindow:
    close_requested(label);
    break;
  case PredefinedItem::Fullscreen:
    (void)window->set_fullscreen(!*window->is_fullscreen());
    break;
  case PredefinedItem::Minimize:
    window->minimize();
    break;
  case PredefinedItem::Maximize:
    (void)window->set_maximized(!*window->is_maximized());
    break;
  default:
    break;
  }
}

// The copy is kept so decorated windows created later get the same menu; existing undecorated
// windows stay without one.
Result<> GtkPlatform::set_app_menu(const Menu& menu) {
  app_menu_ = menu;
  for (auto& [label, window] : windows_)
    if (window->spec().decorations)
      window->set_menu(app_menu_, window_menu_actions(label));
  return {};
}

// The stored model is updated too, so windows created afterwards show the new text. `found` is
// placed after `||` in each step so every window and tray is still updated once one has matched.
// Example: an id present only in one tray's menu still returns success.
Result<> GtkPlatform::set_menu_item_text(const std::string& id, const std::string& text) {
  bool found = false;
  if (app_menu_)
    found = for_each_with_id(app_menu_->items, id, [&](MenuItem& item) { item.text = text; });
  for (auto& [label, window] : windows_)
    if (auto* menu = window->menu())
      found = menu->set_text(id, text) || found;
  for (auto& [tray_id, tray] : trays_)
    found = tray->set_menu_item_text(id, text) || found;
  if (!found)
    return fail("Menu item " + id + " not found");
  return {};
}

// Works like `set_menu_item_text`, with each window, tray and the stored model updated even after
// an earlier match.
Result<> GtkPlatform::set_menu_item_enabled(const std::string& id, bool enabled) {
  bool found = false;
  if (app_menu_)
    found = for_each_with_id(app_menu_->items, id, [&](MenuItem& item) { item.enabled = enabled; });
  for (auto& [label, window] : windows_)
    if (auto* menu = window->menu())
      found = menu->set_enabled(id, enabled) || found;
  for (auto& [tray_id, tray] : trays_)
    found = tray->set_menu_item_enabled(id, enabled) || found;
  if (!found)
    return fail("Menu item " + id + " not found");
  return {};
}

// A duplicate id is refused before anything is created; if `TrayIcon::create` fails, its error is
// returned and nothing is stored.
Result<> GtkPlatform::create_tray(const TraySpec& spec) {
  if (trays_.contains(spec.id))
    return fail("A tray icon with the id " + spec.id + " already exists");
  MenuActions actions;
  const std::string tray_id = spec.id;
  actions.on_item = [this, tray_id](const std::string& item_id) {
    post([this, tray_id, item_id] { host_->on_tray_menu_event(tray_id, item_id); });
  };
  // A tray menu belongs to no window; its window actions apply to the last focused one.
  actions.on_predefined = [this](PredefinedItem which) {
    // `last_focused_` is read when the posted task runs, not when the item is clicked.
    post([this, which] { run_predefined(last_focused_, which); });
  };
  auto on_click = [this, tray_id] {
    post([this, tray_id] { host_->on_tray_event(tray_id, TrayEventKind::Click); });
  };
  auto tray = TrayIcon::create(spec, std::move(actions), std::move(on_click));
  if (!tray)
    return std::unexpected(tray.error());
  trays_.emplace(spec.id, std::move(*tray));
  return {};
}

Result<> GtkPlatform::set_tray_tooltip(const std::string& tray_id, const std::string& tooltip) {
  auto it = trays_.find(tray_id);
  if (it == trays_.end())
    return fail("Tray icon " + tray_id + " not found");
  it->second->set_tooltip(tooltip);
  return {};
}

Result<> GtkPlatform::set_tray_menu(const std::string& tray_id, const Menu& menu) {
  auto it = trays_.find(tray_id);
  if (it == trays_.end())
    return fail("Tray icon " + tray_id + " not found");
  it->second->set_menu(menu);
  return {};
}

Result<> GtkPlatform::register_shortcut(const std::string& accelerator,
                                        std::function<void(bool pressed)> on_state) {
  return shortcuts_.add(accelerator, std::move(on_state));
}

Result<> GtkPlatform::unregister_shortcut(const std::string& accelerator) {
  return shortcuts_.remove(accelerator);
}

Result<> GtkPlatform::open_url(const std::string& url) {
  return open_with_default_handler(url, loop_.queue());
}

Result<> GtkPlatform::open_notification_settings() {
  return open_desktop_notification_settings();
}

// The notifier is used only inside the posted task, so it is reached from the main thread even
// when `notify` is called elsewhere.
void GtkPlatform::notify(NotificationSpec notification, NotifyDone done) {
  // Posted closures must be copyable, so the callback is shared; a closure the closed queue
  // drops unrun still answers the caller.
  auto once = std::make_shared<SettleOnce>(std::move(done));
  loop_.queue()->post([this, notification = std::move(notification), once]() mutable {
    notifier_.show(std::move(notification), once->take());
  });
}

AppDirectories GtkPlatform::directories_impl(const std::string& app_identifier) {
  return xdg_directories(app_identifier);
}

CredentialStore& GtkPlatform::credential_store() {
  return credentials_;
}

// Finds the window whose web view started the download. Downloads from a view with no window, or
// from a window without `on_download`, are left alone.
void GtkPlatform::start_download(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  for (auto& [label, window] : windows_) {
    if (window->view() == view) {
      if (window->spec().on_download)
        watch_download(download, window->spec().on_download,
                       xdg_directories(std::string()).downloads);
      return;
    }
  }
}

std::unique_ptr<Platform> create_platform() {
  // Before WebKit starts a helper process of its own.
  os::reap_children_of_earlier_self();
  // Before GLib reads the variables and before the toolkit starts threads.
  drop_relative_xdg_folders();
  (void)drop_session_bus_unless_it_answers();
  return std::make_unique<GtkPlatform>();
}

} // namespace fw::gtk
