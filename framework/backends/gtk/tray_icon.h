#pragma once

#include "framework/backends/gtk/dbus_menu_export.h"
#include "framework/backends/gtk/glib_ptr.h"
#include "framework/backends/gtk/menu_view.h"
#include "framework/backends/gtk/status_notifier_item.h"
#include "framework/backends/gtk/status_notifier_watch.h"
#include "framework/backends/gtk/xembed_tray_icon.h"
#include "framework/core/error.h"
#include "framework/core/platform.h"

#include <functional>
#include <gio/gio.h>
#include <memory>
#include <string>

namespace fw::gtk {

// One notification-area icon. It is published as a StatusNotifierItem with a dbusmenu menu
// whenever the session has a StatusNotifierWatcher, and shown as an XEmbed icon while it has
// none (at start, or after the watcher went away); it moves to the watcher when one appears.
// With no session bus it stays an XEmbed icon, and with no tray at all it is simply not seen.
// Nothing here waits for the bus or a host.
// Main thread only; `on_click` and the menu actions are called on it.
class TrayIcon {
public:
  [[nodiscard]] static Result<std::unique_ptr<TrayIcon>>
  create(const TraySpec& spec, MenuActions actions, std::function<void()> on_click);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void set_tooltip(const std::string& tooltip);
  void set_menu(const Menu& menu);
  // Both answer whether an item with that id exists in this icon's menu.
  bool set_menu_item_text(const std::string& id, const std::string& text);
  bool set_menu_item_enabled(const std::string& id, bool enabled);

private:
  TrayIcon(const TraySpec& spec, StatusNotifierItem::Icon icon, MenuActions actions,
           std::function<void()> on_click, std::string object_path);
  static void on_bus(GObject*, GAsyncResult* result, gpointer self);
  void publish(GObjectPtr<GDBusConnection> connection);
  void set_hosted(bool hosted);
  // A left click: the menu or the click handler, as TraySpec::menu_on_left_click says.
  void activate();
  void popup_menu();

  TraySpec spec_;
  StatusNotifierItem::Icon icon_;
  MenuActions actions_;
  std::function<void()> on_click_;
  std::string object_path_;
  std::unique_ptr<DbusMenuExport> exported_menu_;
  std::unique_ptr<MenuView> popup_;
  std::unique_ptr<XembedTrayIcon> fallback_;
  GObjectPtr<GDBusConnection> connection_;
  std::unique_ptr<StatusNotifierItem> item_;
  std::unique_ptr<StatusNotifierWatch> watch_;
  GObjectPtr<GCancellable> bus_pending_;
};

} // namespace fw::gtk
