/*
 * Declares the GTK platform, which implements the core `Platform` interface and also serves as the
 * `WindowObserver` through which its windows report close requests, focus and other events. It
 * owns the main loop, the web context, the windows and tray icons, the stored app menu, global
 * shortcuts, credentials and the notifier. Members are destroyed in reverse order of declaration,
 * which the layout relies on.
 */
#pragma once

#include "framework/backends/gtk/global_shortcuts.h"
#include "framework/backends/gtk/main_loop.h"
#include "framework/backends/gtk/notifier.h"
#include "framework/backends/gtk/page_bridge.h"
#include "framework/backends/gtk/secret_credential_store.h"
#include "framework/backends/gtk/tray_icon.h"
#include "framework/backends/gtk/web_context.h"
#include "framework/backends/gtk/web_window.h"
#include "framework/core/platform.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fw::gtk {

// fw::Platform on GTK 3 and WebKitGTK 4.1. Main thread only, except where platform.h says a
// method may be called from any thread (post, open_url, open_notification_settings, notify,
// directories, the credential store).
class GtkPlatform final : public Platform, public WindowObserver {
public:
  GtkPlatform();
  ~GtkPlatform() override;

  Result<> init(PlatformHost& host) override;
  int run(std::function<void()> on_ready) override;
  void post(std::function<void()> task) override;
  void quit(int code) override;

  // The custom scheme the web context registers; WebKitGTK never fetches it from the network.
  LocalPageOrigin local_page_origin() const override { return custom_scheme_local_origin(); }
  Result<> create_window_impl(const WindowSpec& spec) override;
  WebWindow* find_window(const std::string& label) override;
  std::vector<std::string> window_labels() override;
  void destroy_impl(const std::string& label) override;
  std::vector<Monitor> monitors() override;
  std::optional<PhysicalPosition> cursor_position() override;

  Result<> set_app_menu(const Menu& menu) override;
  Result<> set_menu_item_text(const std::string& id, const std::string& text) override;
  Result<> set_menu_item_enabled(const std::string& id, bool enabled) override;
  Result<> create_tray(const TraySpec& spec) override;
  Result<> set_tray_tooltip(const std::string& tray_id, const std::string& tooltip) override;
  Result<> set_tray_menu(const std::string& tray_id, const Menu& menu) override;

  Result<> register_shortcut(const std::string& accelerator,
                             std::function<void(bool pressed)> on_state) override;
  Result<> unregister_shortcut(const std::string& accelerator) override;
  Result<> open_url(const std::string& url) override;
  Result<> open_notification_settings() override;
  void notify(NotificationSpec notification, NotifyDone done) override;
  AppDirectories directories_impl(const std::string& app_identifier) override;
  CredentialStore& credential_store() override;

  // WindowObserver
  void close_requested(const std::string& label) override;
  void window_event(const std::string& label, WindowEvent::Kind kind) override;

private:
  // Builds the actions for one window's menu bar; the label is captured so predefined items act on
  // that window.
  MenuActions window_menu_actions(const std::string& label);
  void run_predefined(const std::string& label, PredefinedItem which);
  void start_download(WebKitDownload* download);

  // Null until `init` succeeds; `create_window_impl` refuses to run while it is null.
  PlatformHost* host_ = nullptr;
  MainLoop loop_;
  DocumentIds document_ids_;
  // Created in `init`; windows keep a reference to it, so the destructor clears them first.
  std::unique_ptr<WebContext> context_;
  // Keyed by label in a sorted map, so `window_labels` returns labels in sorted order.
  std::map<std::string, std::unique_ptr<WebWindow>> windows_;
  // The app menu as last set, with text and enabled changes applied, copied into each decorated
  // window created later.
  std::optional<Menu> app_menu_;
  std::map<std::string, std::unique_ptr<TrayIcon>> trays_;
  // Label of the latest Focused event, cleared when that window is destroyed; tray predefined
  // items act on it.
  std::string last_focused_;
  GlobalShortcuts shortcuts_;
  SecretCredentialStore credentials_;
  // After loop_: destroyed first, while the loop can no longer run its posted work.
  Notifier notifier_;
};

} // namespace fw::gtk
