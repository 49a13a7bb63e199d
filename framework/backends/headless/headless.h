#pragma once

// The headless backend: windows and webviews as plain state, pages simulated by tests.
// `controller()` drives the most recently created headless platform; every method is
// thread-safe (work is posted to the event loop and waited for).

#include "framework/core/app.h"
#include "framework/core/platform.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace fw::headless {

struct CallResult {
  bool ok = false;
  Json value;
};

struct WindowState {
  bool exists = false;
  WindowSpec spec;
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  bool maximized = false;
  PhysicalPosition position;
  LogicalSize inner_size;
  std::string url;
  std::uint64_t document_id = 0;
  std::vector<std::string> evaluated_scripts;
  std::optional<Platform::Theme> theme;
};

// What a notification carried: its texts, the program's name, icon and desktop entry.
using Notification = NotificationSpec;

struct DownloadOutcome {
  bool proceed = false;
  std::string destination;
};

class Controller {
public:
  // Blocks until a platform exists and its loop has run the setup hook (or `timeout` passes),
  // so a test may call it right after starting the program on another thread.
  bool wait_until_ready(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Ends the event loop as the program's own exit would; the loop's run answers `code`.
  void quit(int code);

  // A page call from the document that window `label` shows now.
  std::future<CallResult> invoke(const std::string& label, const std::string& command,
                                 Json args = Json::object());
  // Sends the call now and waits for its answer (bounded).
  CallResult call(const std::string& label, const std::string& command, Json args = Json::object(),
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Subscribes the current document of `label` to `event` the way a page's bridge does.
  CallResult listen(const std::string& label, const std::string& event);

  // A navigation the page starts: the window's navigation handler decides; answers whether the
  // document was committed.
  bool navigate(const std::string& label, const std::string& url);
  // Commits `url` without asking the navigation handler (the webview was already there).
  void force_url(const std::string& label, const std::string& url);
  void request_new_window(const std::string& label, const std::string& url);
  // The load of `url` failed for a network reason: the window's network failure handler is told;
  // answers whether it took the failure over.
  bool fail_load(const std::string& label, const std::string& url);
  DownloadOutcome request_download(const std::string& label, const std::string& url,
                                   const std::string& proposed_destination);

  // Events delivered to the documents of `label`, oldest first: {"event","id","handler","payload"}.
  std::vector<Json> events(const std::string& label);
  std::vector<Json> wait_for_events(const std::string& label, std::size_t count,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
  WindowState window(const std::string& label);

  // User actions.
  // Answers whether the close was prevented.
  bool request_close(const std::string& label);
  void set_focused(const std::string& label, bool focused);
  void minimize(const std::string& label);
  void click_menu(const std::string& id);
  void click_tray_menu(const std::string& tray_id, const std::string& item_id);
  void click_tray(const std::string& tray_id, TrayEventKind kind = TrayEventKind::Click);
  void press_shortcut(const std::string& accelerator);

  // Environment set by tests. It belongs to the process, so it may be set before the program
  // creates its platform, and it outlives each run until reset.
  void reset_environment();
  void set_monitors(std::vector<Monitor> monitors);
  void set_cursor(std::optional<PhysicalPosition> position);
  void set_directories(AppDirectories directories);
  void fail_current_url(const std::string& label, bool fail);
  void fail_open_url(bool fail);
  void fail_notify(bool fail);
  void fail_notification_settings(bool fail);
  void fail_shortcut_registration(bool fail);
  // The notification area refuses new icons and changes to existing ones (tooltip, items).
  void fail_tray(bool fail);
  void fail_credential_store(std::optional<CredentialFailure> failure);
  // The platform refuses to start, so building the application fails with this text.
  void fail_platform_init(std::optional<std::string> failure);

  // The application running on the current headless platform.
  AppHandle app();

  // Observations.
  std::vector<std::string> opened_urls();
  std::vector<Notification> notifications();
  // The programs that restarts asked for, oldest first (each also ended the loop with 0).
  std::vector<std::filesystem::path> restarts();
  // How often the notification settings were opened.
  int notification_settings_opened();
  std::vector<std::string> registered_shortcuts();
  Menu app_menu();
  std::optional<TraySpec> tray(const std::string& tray_id);
  // How many reads the credential store has been asked for since the platform started.
  std::size_t credential_reads();
  std::optional<std::vector<std::uint8_t>> credential(const std::string& service,
                                                      const std::string& name);
  std::optional<int> exit_code();
};

// The controller of the most recently created headless platform.
Controller& controller();

// A new headless platform, for the builder; it becomes the one `controller()` drives.
std::unique_ptr<Platform> create_platform();

} // namespace fw::headless
