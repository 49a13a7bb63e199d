#pragma once

// The headless platform: windows and webviews as plain state, an event loop of its own, and
// the environment a test sets. Internal to the headless backend (the controller drives it).

#include "framework/backends/headless/headless.h"
#include "framework/backends/headless/headless_window.h"
#include "framework/backends/headless/memory_credential_store.h"
#include "framework/core/local_origin.h"
#include "framework/os/user_folders.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fw::headless {

// State touched from any thread: the environment a test sets and what services recorded.
struct Environment {
  std::mutex mutex;
  std::vector<Monitor> monitors{Monitor{"headless-0", {0, 0}, {1920, 1080}, 1.0}};
  std::optional<PhysicalPosition> cursor = PhysicalPosition{960, 540};
  AppDirectories directories;
  std::map<std::string, bool> url_failures;
  bool open_url_fails = false;
  bool notify_fails = false;
  bool notification_settings_fail = false;
  int notification_settings_opened = 0;
  bool shortcut_fails = false;
  bool tray_fails = false;
  std::optional<std::string> init_failure;
  std::vector<std::string> opened_urls;
  std::vector<Notification> notifications;
  std::vector<std::filesystem::path> restarts;
};

// Process-wide, so a test can set the environment before the program creates its platform.
Environment& environment();

class HeadlessPlatform;

// What test threads reach of a platform: its loop, readiness, delivered events and credentials.
// Shared by the platform and the registry, so a test may still quit, read and wait on it while
// the program's thread destroys the platform after its loop has ended.
struct LoopShared {
  std::mutex loop_mutex;
  std::condition_variable loop_cv;
  std::deque<std::function<void()>> tasks;
  std::optional<int> exit_code;
  // Set and cleared by the platform on its loop's thread; tasks, which run only inside the
  // loop, may use it.
  HeadlessPlatform* platform = nullptr;
  // The application, for Controller::app; under loop_mutex.
  WeakAppHandle application;

  std::mutex ready_mutex;
  std::condition_variable ready_cv;
  bool ready = false;

  std::mutex events_mutex;
  std::condition_variable events_cv;
  std::map<std::string, std::vector<Json>> events;

  MemoryCredentialStore credentials;
};

// The newest platform's shared part, kept after that platform has gone; signalled when a platform
// is created, so a test may start the program on another thread and wait for it.
struct PlatformRegistry {
  std::mutex mutex;
  std::shared_ptr<LoopShared> current;
  std::condition_variable created;
};
PlatformRegistry& registry();

class HeadlessPlatform : public Platform {
public:
  HeadlessPlatform() : shared_(std::make_shared<LoopShared>()) {
    shared_->platform = this;
    std::lock_guard lock(registry().mutex);
    registry().current = shared_;
    registry().created.notify_all();
  }
  ~HeadlessPlatform() override {
    std::lock_guard lock(shared_->loop_mutex);
    shared_->platform = nullptr;
  }

  // ---- loop
  Result<> init(PlatformHost& host) override {
    host_ = &host;
    {
      std::lock_guard lock(shared_->loop_mutex);
      shared_->application = host.application();
    }
    std::lock_guard lock(env_.mutex);
    if (env_.init_failure)
      return fail(*env_.init_failure);
    return {};
  }

  int run(std::function<void()> on_ready) override {
    auto& loop = *shared_;
    {
      std::lock_guard lock(loop.loop_mutex);
      loop.tasks.push_front([&loop, on_ready = std::move(on_ready)] {
        on_ready();
        std::lock_guard ready(loop.ready_mutex);
        loop.ready = true;
        loop.ready_cv.notify_all();
      });
    }
    std::unique_lock lock(loop.loop_mutex);
    while (!loop.exit_code) {
      loop.loop_cv.wait(lock, [&] { return loop.exit_code || !loop.tasks.empty(); });
      while (!loop.tasks.empty() && !loop.exit_code) {
        auto task = std::move(loop.tasks.front());
        loop.tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
      }
    }
    // Destroyed outside the lock: their captures may post.
    auto dropped = std::move(loop.tasks);
    loop.tasks.clear();
    const int code = *loop.exit_code;
    lock.unlock();
    return code;
  }

  void post(std::function<void()> task) override {
    std::unique_lock lock(shared_->loop_mutex);
    if (shared_->exit_code)
      return; // `task` is destroyed on return, after the lock is released
    shared_->tasks.push_back(std::move(task));
    shared_->loop_cv.notify_one();
  }

  void quit(int code) override { quit_loop(*shared_, code); }

  static void quit_loop(LoopShared& loop, int code) {
    std::lock_guard lock(loop.loop_mutex);
    if (!loop.exit_code)
      loop.exit_code = code;
    loop.loop_cv.notify_all();
  }

  // ---- windows
  LocalPageOrigin local_page_origin() const override { return custom_scheme_local_origin(); }
  Result<> create_window_impl(const WindowSpec& spec) override {
    windows_[spec.label] = std::make_unique<HeadlessWindow>(*this, spec);
    commit(spec.label, spec.url);
    return {};
  }
  HeadlessWindow* find_window(const std::string& label) override {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
  }
  std::vector<std::string> window_labels() override {
    std::vector<std::string> labels;
    for (auto& [label, w] : windows_)
      labels.push_back(label);
    return labels;
  }
  void destroy_impl(const std::string& label) override {
    windows_.erase(label);
    WindowEvent destroyed{WindowEvent::Kind::Destroyed};
    host_->on_window_event(label, destroyed);
  }
  std::vector<Monitor> monitors() override {
    std::lock_guard lock(env_.mutex);
    return env_.monitors;
  }
  std::optional<PhysicalPosition> cursor_position() override {
    std::lock_guard lock(env_.mutex);
    return env_.cursor;
  }

  // ---- menus and tray
  Result<> set_app_menu(const Menu& menu) override {
    app_menu_ = menu;
    return {};
  }
  Result<> set_menu_item_text(const std::string& id, const std::string& text) override {
    return change_menu_item(id, [&](MenuItem& item) { item.text = text; });
  }
  Result<> set_menu_item_enabled(const std::string& id, bool enabled) override {
    return change_menu_item(id, [&](MenuItem& item) { item.enabled = enabled; });
  }
  Result<> create_tray(const TraySpec& spec) override {
    if (tray_fails())
      return fail("the notification area is unavailable");
    trays_[spec.id] = spec;
    return {};
  }
  Result<> set_tray_tooltip(const std::string& tray_id, const std::string& tooltip) override {
    if (tray_fails())
      return fail("the notification area is unavailable");
    auto it = trays_.find(tray_id);
    if (it == trays_.end())
      return fail("tray not found");
    it->second.tooltip = tooltip;
    return {};
  }
  Result<> set_tray_menu(const std::string& tray_id, const Menu& menu) override {
    auto it = trays_.find(tray_id);
    if (it == trays_.end())
      return fail("tray not found");
    it->second.menu = menu;
    return {};
  }

  // ---- services
  Result<> register_shortcut(const std::string& accelerator,
                             std::function<void(bool)> on_state) override {
    {
      std::lock_guard lock(env_.mutex);
      if (env_.shortcut_fails)
        return fail("the shortcut is held by another program");
    }
    if (shortcuts_.contains(accelerator))
      return fail("the shortcut is already registered");
    shortcuts_[accelerator] = std::move(on_state);
    return {};
  }
  Result<> unregister_shortcut(const std::string& accelerator) override {
    if (shortcuts_.erase(accelerator) == 0)
      return fail("the shortcut is not registered");
    return {};
  }
  Result<> open_url(const std::string& url) override {
    std::lock_guard lock(env_.mutex);
    if (env_.open_url_fails)
      return fail("no application can open this link");
    env_.opened_urls.push_back(url);
    return {};
  }
  Result<> open_notification_settings() override {
    std::lock_guard lock(env_.mutex);
    if (env_.notification_settings_fail)
      return fail("no settings application");
    ++env_.notification_settings_opened;
    return {};
  }
  void notify(NotificationSpec notification, NotifyDone done) override {
    Result<> outcome;
    {
      std::lock_guard lock(env_.mutex);
      if (env_.notify_fails)
        outcome = fail("no notification service");
      else
        env_.notifications.push_back(std::move(notification));
    }
    done(std::move(outcome));
  }
  // The process stays; the program asked for is kept for the test when the application has
  // ended, where a real restart would replace the process.
  Result<std::function<Result<>()>> prepare_restart(const std::filesystem::path& program) override {
    return [program]() -> Result<> {
      auto& env = environment();
      std::lock_guard lock(env.mutex);
      env.restarts.push_back(program);
      return {};
    };
  }
  // Folders a test set, else the XDG folders of the environment (a subprocess under test gets
  // its folders that way); nothing else, so a test never writes to a real home.
  AppDirectories directories_impl(const std::string& identifier) override {
    std::lock_guard lock(env_.mutex);
    AppDirectories dirs = env_.directories;
    auto from_env = [&](const char* name) -> std::optional<std::filesystem::path> {
      auto folder = os::folder_from_environment(name);
      return folder ? std::optional(*folder / identifier) : std::nullopt;
    };
    if (!dirs.roaming_data)
      dirs.roaming_data = from_env("XDG_CONFIG_HOME");
    if (!dirs.local_data)
      dirs.local_data = from_env("XDG_DATA_HOME");
    if (!dirs.downloads)
      dirs.downloads = os::folder_from_environment("XDG_DOWNLOAD_DIR");
    return dirs;
  }
  CredentialStore& credential_store() override { return shared_->credentials; }

  // ---- simulation (loop thread)
  void commit(const std::string& label, const std::string& url) {
    HeadlessWindow* w = find_window(label);
    if (!w)
      return;
    w->state.url = url;
    w->state.document_id = ++next_document_;
    host_->on_document_committed(label, w->state.document_id, url);
  }

  bool page_navigation(const std::string& label, const std::string& url) {
    HeadlessWindow* w = find_window(label);
    if (!w)
      return false;
    auto handler = w->state.spec.on_navigation;
    if (handler && !handler(url))
      return false;
    commit(label, url);
    return true;
  }

  void unfocus_all() {
    for (auto& [label, w] : windows_)
      w->state.focused = false;
  }

  bool url_fails(const std::string& label) {
    std::lock_guard lock(env_.mutex);
    auto it = env_.url_failures.find(label);
    return it != env_.url_failures.end() && it->second;
  }

  void record_event(const std::string& label, const Json& message) {
    std::lock_guard lock(shared_->events_mutex);
    shared_->events[label].push_back(message);
    shared_->events_cv.notify_all();
  }

  double scale_of(PhysicalPosition position) {
    std::lock_guard lock(env_.mutex);
    for (auto& m : env_.monitors)
      if (position.x >= m.position.x && position.y >= m.position.y &&
          position.x < m.position.x + static_cast<std::int32_t>(m.size.width) &&
          position.y < m.position.y + static_cast<std::int32_t>(m.size.height))
        return m.scale_factor;
    return env_.monitors.empty() ? 1.0 : env_.monitors.front().scale_factor;
  }

  PlatformHost* host_ = nullptr;
  std::map<std::string, std::unique_ptr<HeadlessWindow>> windows_;
  std::uint64_t next_document_ = 0;
  Menu app_menu_;
  std::map<std::string, TraySpec> trays_;

  bool tray_fails() {
    std::lock_guard lock(env_.mutex);
    return env_.tray_fails;
  }
  // Ids are unique across the menu bar and the tray menus, as on the desktop backends.
  template <class Change> Result<> change_menu_item(const std::string& id, Change change) {
    if (auto* item = find_menu_item(app_menu_.items, id)) {
      change(*item);
      return {};
    }
    for (auto& [tray_id, tray] : trays_) {
      if (auto* item = find_menu_item(tray.menu.items, id)) {
        if (tray_fails())
          return fail("the notification area is unavailable");
        change(*item);
        return {};
      }
    }
    return fail("menu item not found");
  }
  std::map<std::string, std::function<void(bool)>> shortcuts_;
  Environment& env_ = environment();
  std::shared_ptr<LoopShared> shared_;
};

} // namespace fw::headless
