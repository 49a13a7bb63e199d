#pragma once

#include "framework/core/error.h"
#include "framework/core/geometry.h"
#include "framework/core/json.h"
#include "framework/core/local_origin.h"
#include "framework/core/menu.h"
#include "framework/core/weak_app.h"
#include "framework/core/window.h"
#include "framework/core/window_backend.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// A command call from a page, tagged by the backend with the document that sent it.
struct PageCall {
  std::string window_label;
  // Identifies the document (one page load); a call from a document that has gone is refused.
  std::uint64_t document_id = 0;
  // URL of the sending document as the webview committed it.
  std::string page_url;
  std::string command;
  Json args;
  // Settles the page's Promise: resolve with a JSON value, or reject with a JSON value.
  // Called at most once, on any thread.
  std::function<void(bool ok, Json value)> settle;
};

struct AssetResponse {
  int status = 404;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Straight RGBA pixels, width * height * 4 bytes.
struct TrayImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct TraySpec {
  std::string id;
  // Straight RGBA, width * height * 4 bytes.
  std::vector<std::uint8_t> icon_rgba;
  std::uint32_t icon_width = 0;
  std::uint32_t icon_height = 0;
  // A glyph that platforms which tint template images (light or dark panels) may recolour;
  // elsewhere it is drawn as it is, unless `untinted_icons` offers something better.
  bool icon_is_template = false;
  // Where template images are not tinted, a monochrome glyph can vanish on a panel of its own
  // colour: such platforms show these instead of a template glyph, each host taking the size
  // nearest to what it draws. Empty: the glyph is shown everywhere.
  std::vector<TrayImage> untinted_icons;
  std::string tooltip;
  Menu menu;
  // Whether a left click opens the menu; when it does not, the click reaches the icon's handler.
  bool menu_on_left_click = true;
};

enum class TrayEventKind { Click, DoubleClick };

// One desktop notification. The texts are plain text: a backend escapes them for a service that
// would read markup in them.
struct NotificationSpec {
  std::string app_name;
  std::string title;
  std::string body;
  // An icon-theme name for the program's icon; empty for none.
  std::string icon_name;
  // The program's desktop entry (its .desktop file name without ".desktop"), by which desktops
  // group notifications under the program; empty for none.
  std::string desktop_entry;
  bool operator==(const NotificationSpec&) const = default;
};
using NotifyDone = std::function<void(Result<>)>;

// The one answer for a window label that names no window, from every backend and the core.
inline std::unexpected<Error> window_not_found(std::string_view label) {
  return fail(ErrorKind::NotFound, "Window " + std::string(label) + " not found");
}

// What the framework core offers the backend. Every call is made on the main thread.
class PlatformHost {
public:
  virtual ~PlatformHost() = default;
  virtual void on_page_call(PageCall call) = 0;
  virtual void on_document_committed(const std::string& label, std::uint64_t document_id,
                                     const std::string& url) = 0;
  virtual void on_window_event(const std::string& label, WindowEvent& event) = 0;
  virtual void on_menu_event(const std::string& id) = 0;
  virtual void on_tray_menu_event(const std::string& tray_id, const std::string& item_id) = 0;
  virtual void on_tray_event(const std::string& tray_id, TrayEventKind kind) = 0;
  // `path` begins with "/"; the query is already removed.
  virtual AssetResponse serve_asset(const std::string& path) = 0;
  // The application this host serves, for a backend that hands it to test code (the headless
  // controller); empty for a host that is not an application.
  virtual WeakAppHandle application() const { return {}; }
};

struct AppDirectories {
  std::optional<std::filesystem::path> roaming_data;
  std::optional<std::filesystem::path> local_data;
  std::optional<std::filesystem::path> downloads;
};

enum class CredentialFailure { NoEntry, Unavailable };

struct CredentialError {
  CredentialFailure kind = CredentialFailure::Unavailable;
  std::string description;
};

// One secret per (service, entry name) in the user's store. Blocking: call from worker threads,
// never the main thread; each call returns within a few seconds, a store that does not answer in
// time (locked, frozen) reporting Unavailable.
class CredentialStore {
public:
  virtual ~CredentialStore() = default;
  virtual std::expected<std::vector<std::uint8_t>, CredentialError>
  get(const std::string& service, const std::string& name) = 0;
  virtual std::expected<void, CredentialError> set(const std::string& service,
                                                   const std::string& name,
                                                   const std::vector<std::uint8_t>& secret) = 0;
  // Deleting an absent entry reports NoEntry.
  virtual std::expected<void, CredentialError> remove(const std::string& service,
                                                      const std::string& name) = 0;
};

// The platform layer a backend implements. Unless a method says otherwise it is main-thread only;
// the framework core marshals calls from other threads through `post`.
class Platform {
public:
  virtual ~Platform() = default;

  // --- event loop
  virtual Result<> init(PlatformHost& host) = 0;
  // Runs the loop on the calling thread (which becomes the main thread); `on_ready` runs once
  // when the loop is ready. Returns the code given to `quit`.
  virtual int run(std::function<void()> on_ready) = 0;
  // Any thread. Closures own their data; a closure posted after the loop ended is dropped.
  virtual void post(std::function<void()> task) = 0;
  virtual void quit(int code) = 0;

  // The one origin under which this backend serves the embedded pages; only pages on it are
  // ranked local. Any thread: a constant of the backend.
  virtual LocalPageOrigin local_page_origin() const = 0;

  // --- windows and webviews
  // The calls below that are not virtual keep the rules every backend shares (page addresses,
  // folders, the window lookup and its one error), then call the backend's hook.
  // `spec.url` without a scheme names an embedded file on local_page_origin(); a label already
  // in use is refused.
  Result<> create_window(const WindowSpec& spec);
  // The one lookup by label: a label that names no window fails with window_not_found.
  Result<WindowBackend*> window(const std::string& label);
  bool has_window(const std::string& label) { return find_window(label) != nullptr; }
  virtual std::vector<std::string> window_labels() = 0;
  // Ends the window as if the user closed it and the close was not prevented.
  Result<> destroy(const std::string& label);

  // Label-keyed conveniences: find the window, then call its operation (window_backend.h).
  using Theme = WindowBackend::Theme;
  Result<> show(const std::string& label) { return on_window(label, &WindowBackend::show); }
  Result<> hide(const std::string& label) { return on_window(label, &WindowBackend::hide); }
  Result<> set_focus(const std::string& label) {
    return on_window(label, &WindowBackend::set_focus);
  }
  Result<> unminimize(const std::string& label) {
    return on_window(label, &WindowBackend::unminimize);
  }
  Result<bool> is_visible(const std::string& label) {
    return on_window(label, &WindowBackend::is_visible);
  }
  Result<bool> is_minimized(const std::string& label) {
    return on_window(label, &WindowBackend::is_minimized);
  }
  Result<> set_position(const std::string& label, PhysicalPosition position) {
    return on_window(label, &WindowBackend::set_position, position);
  }
  Result<> set_inner_size(const std::string& label, LogicalSize size) {
    return on_window(label, &WindowBackend::set_inner_size, size);
  }
  Result<PhysicalSize> outer_size(const std::string& label) {
    return on_window(label, &WindowBackend::outer_size);
  }
  Result<PhysicalPosition> outer_position(const std::string& label) {
    return on_window(label, &WindowBackend::outer_position);
  }
  Result<double> scale_factor(const std::string& label) {
    return on_window(label, &WindowBackend::scale_factor);
  }
  Result<bool> is_maximized(const std::string& label) {
    return on_window(label, &WindowBackend::is_maximized);
  }
  Result<> set_maximized(const std::string& label, bool maximized) {
    return on_window(label, &WindowBackend::set_maximized, maximized);
  }
  Result<> start_dragging(const std::string& label) {
    return on_window(label, &WindowBackend::start_dragging);
  }
  Result<> set_background_color(const std::string& label, std::uint32_t rgba) {
    return on_window(label, &WindowBackend::set_background_color, rgba);
  }
  Result<LogicalSize> inner_size(const std::string& label) {
    return on_window(label, &WindowBackend::inner_size);
  }
  Result<bool> is_fullscreen(const std::string& label) {
    return on_window(label, &WindowBackend::is_fullscreen);
  }
  Result<> set_fullscreen(const std::string& label, bool fullscreen) {
    return on_window(label, &WindowBackend::set_fullscreen, fullscreen);
  }
  Result<bool> is_decorated(const std::string& label) {
    return on_window(label, &WindowBackend::is_decorated);
  }
  Result<> set_decorations(const std::string& label, bool decorations) {
    return on_window(label, &WindowBackend::set_decorations, decorations);
  }
  Result<> set_theme(const std::string& label, std::optional<Theme> theme) {
    return on_window(label, &WindowBackend::set_theme, theme);
  }
  Result<std::string> current_url(const std::string& label) {
    return on_window(label, &WindowBackend::current_url);
  }
  // `url` as in create_window.
  Result<> navigate(const std::string& label, const std::string& url) {
    return on_window(label, &WindowBackend::navigate, url);
  }
  Result<> eval(const std::string& label, const std::string& script) {
    return on_window(label, &WindowBackend::eval, script);
  }
  // Nothing happens when the window has gone: the event had no one left to reach.
  void deliver_event(const std::string& label, std::uint64_t document_id, const Json& message) {
    if (WindowBackend* found = find_window(label))
      found->deliver_event(document_id, message);
  }
  virtual std::vector<Monitor> monitors() = 0;
  virtual std::optional<PhysicalPosition> cursor_position() = 0;

  // --- menus and tray
  virtual Result<> set_app_menu(const Menu& menu) = 0;
  virtual Result<> set_menu_item_text(const std::string& id, const std::string& text) = 0;
  virtual Result<> set_menu_item_enabled(const std::string& id, bool enabled) = 0;
  virtual Result<> create_tray(const TraySpec& spec) = 0;
  virtual Result<> set_tray_tooltip(const std::string& tray_id, const std::string& tooltip) = 0;
  virtual Result<> set_tray_menu(const std::string& tray_id, const Menu& menu) = 0;

  // --- desktop services
  // Registers a global shortcut in framework syntax ("Alt+Shift+Space"); `pressed` gets true on
  // press and false on release where the platform reports releases.
  virtual Result<> register_shortcut(const std::string& accelerator,
                                     std::function<void(bool pressed)> on_state) = 0;
  virtual Result<> unregister_shortcut(const std::string& accelerator) = 0;
  // Opens a URL with the system's default handler. Any thread; never blocks for long.
  virtual Result<> open_url(const std::string& url) = 0;
  // Opens the system's settings for notifications (on Windows the "ms-settings:notifications"
  // page; on Linux the desktop's own panel where the backend knows one). Any thread; never
  // blocks for long. The default answers that the platform has no such page.
  virtual Result<> open_notification_settings() {
    return fail(ErrorKind::Unsupported, "this platform has no notification settings to open");
  }
  // Shows a desktop notification. Any thread; never waits for the notification service:
  // `done` is called exactly once, on any thread, with the outcome, and a backend that talks to
  // a service gives up after a few seconds, so a frozen service cannot keep the caller waiting.
  virtual void notify(NotificationSpec notification, NotifyDone done) = 0;
  // Any thread. A folder the backend answers with a relative path counts as unknown, whatever
  // the backend: a relative folder would follow the working directory.
  AppDirectories directories(const std::string& app_identifier);
  virtual CredentialStore& credential_store() = 0;

  // --- lifetime
  // Any thread. Checks that `program` can take this process's place and answers how: a function
  // that App::run calls on the main thread once the application has ended and been torn down
  // (so it must not use the platform). The default starts `program` with this process's
  // arguments in place of this process and returns only when that fails. A backend that runs no
  // process of its own (headless) records the request instead.
  virtual Result<std::function<Result<>()>> prepare_restart(const std::filesystem::path& program);

protected:
  // The backends' hooks for the calls above; each gets input already checked and normalised.
  // The window with this label, or null.
  virtual WindowBackend* find_window(const std::string& label) = 0;
  // `spec.url` is absolute and no window has `spec.label`.
  virtual Result<> create_window_impl(const WindowSpec& spec) = 0;
  // The window exists.
  virtual void destroy_impl(const std::string& label) = 0;
  // Any thread.
  virtual AppDirectories directories_impl(const std::string& app_identifier) = 0;

private:
  template <class R, class... Params, class... Args>
  Result<R> on_window(const std::string& label, Result<R> (WindowBackend::*operation)(Params...),
                      Args&&... args) {
    auto found = window(label);
    if (!found)
      return std::unexpected(found.error());
    return ((*found)->*operation)(std::forward<Args>(args)...);
  }
};

} // namespace fw
