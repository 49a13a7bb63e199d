/*
 * Simulates the desktop platform in memory for tests. HeadlessPlatform keeps windows, menus, trays
 * and shortcuts in maps, runs posted tasks from a deque inside run(), and records opened URLs and
 * notifications in a process-wide Environment. Each new platform registers itself in g_current;
 * the Controller functions below find it there, post work through on_loop and block on a promise
 * for the answer. Window, menu and shortcut state is meant to be touched from loop tasks, while
 * the environment, the ready flag and delivered events each have their own mutex.
 */
#include "framework/backends/headless/headless.h"

#include "framework/backends/headless/memory_credential_store.h"

#include "framework/core/app_core.h"
#include "framework/core/local_origin.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace fw::headless {

namespace {

// State touched from any thread: the environment a test sets and what services recorded.
struct Environment {
  std::mutex mutex;
  // The single default monitor matches the values reset_environment restores.
  std::vector<Monitor> monitors{Monitor{"headless-0", {0, 0}, {1920, 1080}, 1.0}};
  std::optional<PhysicalPosition> cursor = PhysicalPosition{960, 540};
  AppDirectories directories;
  // Per window label: true makes current_url fail for that window.
  std::map<std::string, bool> url_failures;
  bool open_url_fails = false;
  bool notify_fails = false;
  bool shortcut_fails = false;
  std::optional<std::string> init_failure;
  std::vector<std::string> opened_urls;
  std::vector<Notification> notifications;
};

struct Window {
  WindowState state;
};

// Process-wide, so a test can set the environment before the program creates its platform.
Environment& environment() {
  // A function-local static, so the environment exists before any platform and outlives each one.
  static Environment env;
  return env;
}

} // namespace

class HeadlessPlatform;
namespace {
// Points to the newest platform. It is guarded by g_current_mutex and cleared only by that same
// platform's destructor.
HeadlessPlatform* g_current = nullptr;
std::mutex g_current_mutex;
// Signalled when a platform is created, so a test may start the program on another thread and
// wait for it.
std::condition_variable g_current_created;
} // namespace

class HeadlessPlatform : public Platform {
public:
  // Registering in the constructor wakes wait_until_ready as soon as the platform is built, before
  // init or run.
  HeadlessPlatform() {
    std::lock_guard lock(g_current_mutex);
    g_current = this;
    g_current_created.notify_all();
  }
  ~HeadlessPlatform() override {
    std::lock_guard lock(g_current_mutex);
    // The pointer is cleared only if no newer platform has replaced it, so destroying an old
    // platform leaves the newest one reachable.
    if (g_current == this)
      g_current = nullptr;
  }

  // ---- loop
  Result<> init(PlatformHost& host) override {
    // host_ is set before the failure check, so a failed init still leaves the host recorded.
    host_ = &host;
    std::lock_guard lock(env_.mutex);
    if (env_.init_failure)
      return fail(*env_.init_failure);
    return {};
  }

  int run(std::function<void()> on_ready) override {
    {
      std::lock_guard lock(loop_mutex_);
      running_ = true;
      // push_front puts on_ready ahead of any task posted before run, so it runs first. The ready
      // flag is set only after on_ready returns, and that is what wait_until_ready waits for.
      tasks_.push_front([this, on_ready = std::move(on_ready)] {
        on_ready();
        std::lock_guard ready(ready_mutex_);
        ready_ = true;
        ready_cv_.notify_all();
      });
    }
    std::unique_lock lock(loop_mutex_);
    while (!exit_code_) {
      // The wait returns when a task is queued or an exit code appears; the predicate also guards
      // against spurious wake-ups.
      loop_cv_.wait(lock, [&] { return exit_code_ || !tasks_.empty(); });
      // The inner loop stops taking tasks as soon as an exit code is set, even with tasks still
      // queued.
      while (!tasks_.empty() && !exit_code_) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        // The lock is released while a task runs, so a task may call post or quit without
        // deadlocking on loop_mutex.
        lock.unlock();
        task();
        lock.lock();
      }
    }
    running_ = false;
    // Tasks still queued at exit are discarded without running, and any promise they hold is never
    // set.
    tasks_.clear();
    return *exit_code_;
  }

  void post(std::function<void()> task) override {
    std::lock_guard lock(loop_mutex_);
    // After quit, post drops the task silently.
    if (exit_code_)
      return;
    tasks_.push_back(std::move(task));
    loop_cv_.notify_one();
  }

  void quit(int code) override {
    std::lock_guard lock(loop_mutex_);
    // The first quit code wins; a later call only wakes the loop again.
    if (!exit_code_)
      exit_code_ = code;
    loop_cv_.notify_all();
  }

  // ---- windows
  LocalPageOrigin local_page_origin() const override { return custom_scheme_local_origin(); }
  Result<> create_window(const WindowSpec& spec) override {
    // operator[] reuses an entry with the same label and resets its state, so creating a window
    // twice replaces the first.
    auto& window = windows_[spec.label];
    window.state = WindowState{};
    window.state.exists = true;
    window.state.spec = spec;
    window.state.visible = spec.visibility == Visibility::Shown;
    // A window gets focus only if it is shown and its spec asks for focus.
    window.state.focused = window.state.visible && spec.focused;
    window.state.inner_size = spec.inner_size;
    // A URL without "://" is taken as an app asset path and mapped through asset_url; any URL
    // containing the scheme separator is kept as it is.
    std::string url = spec.url.find("://") == std::string::npos ? asset_url(spec.url) : spec.url;
    // commit gives the window its first document id and tells the host, as a real page load would.
    commit(spec.label, url);
    return {};
  }
  bool has_window(const std::string& label) override { return windows_.contains(label); }
  std::vector<std::string> window_labels() override {
    std::vector<std::string> labels;
    for (auto& [label, w] : windows_)
      labels.push_back(label);
    return labels;
  }

  // This is the single lookup behind every window operation, and it returns the same "window not
  // found" error for each unknown label.
  Result<Window*> find(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end())
      return fail("window not found");
    return &it->second;
  }

  Result<> show(const std::string& label) override {
    return with(label, [](Window& w) { w.state.visible = true; });
  }
  Result<> hide(const std::string& label) override {
    return with(label, [](Window& w) {
      w.state.visible = false;
      w.state.focused = false;
    });
  }
  Result<> set_focus(const std::string& label) override {
    // Focus is exclusive: every other window loses it and the named one gains it. No window events
    // are sent.
    return with(label, [this, label](Window& w) {
      for (auto& [other, ow] : windows_)
        if (other != label)
          ow.state.focused = false;
      w.state.focused = true;
    });
  }
  Result<> unminimize(const std::string& label) override {
    return with(label, [](Window& w) { w.state.minimized = false; });
  }
  Result<bool> is_visible(const std::string& label) override {
    auto w = find(label);
    if (!w)
      return std::unexpected(w.error());
    return (*w)->state.visible;
  }
  Result<bool> is_minimized(const std::string& label) override {
    auto w = find(label);
    if (!w)
      return std::unexpected(w.error());
    return (*w)->state.minimized;
  }
  Result<> set_position(const std::string& label, PhysicalPosition position) override {
    return with(label, [position](Window& w) { w.state.position = position; });
  }
  Result<> set_inner_size(const std::string& label, LogicalSize size) override {
    return with(label, [size](Window& w) { w.state.inner_size = size; });
  }
  Result<PhysicalSize> outer_size(const std::string& label) override {
    auto w = find(label);
    if (!w)
      return std::unexpected(w.error());
    // The scale comes from the monitor under the window's position. For example, an inner size of
    // 800x600 at scale 1.5 gives 1200x900; the cast truncates any fraction.
    double scale = scale_of((*w)->state.position);
    return PhysicalSize{static_cast<std::uint32_t>((*w)->state.inner_size.width * scale),
                        static_cast<std::uint32_t>((*w)->state.inner_size.height * scale)};
  }
  Result<PhysicalPosition> outer_position(const std::string& label) override {
    auto w = find(label);
    if (!w)
      return std::unexpected(w.error());
    return (*w)->state.position;
  }
  Result<double> scale_factor(const std::string& label) override {
    auto w = find(label);
    if (!w)
      return std::unexpected(w.error());
    return scale_of((*w)->state.position);
  }
  Result<bool> is_maximized(const std::string& label) override {
    auto w = find(label);
    if (!w)
      return std::unexpected(w.error());
    return (*w)->state.maximized;
  }
  Result<> set_maximized(const std::string& label, bool maximized) override {
    return with(label, [maximized](Window& w) { w.state.maximized = maximized; });
  }
  Result<> start_dragging(const std::string& label) override {
    // This only checks that the window exists; nothing is simulated.
    return with(label, [](Window&) {});
  }
  Result<> set_background_color(const std::string& label, std::uint32_t) override {
    return with(label, [](Window&) {});
  }
  Result<> set_theme(const std::string& label, std::optional<Theme> theme) override {
    return with(label, [theme](Window& w) { w.state.theme = theme; });
  }
  // The window is erased before the host is told, so a handler that looks it up sees it gone.
  Result<> destroy(const std::string& label) override {
    if (!windows_.contains(label))
      return fail("window not found");
    windows_.erase(label);
    WindowEvent destroyed{WindowEvent::Kind::Destroyed};
    host_->on_window_event(label, destroyed);
    return {};
  }
  Result<std::string> current_url(const std::string& label) override {
    auto w = find(label);
    if (!w)
      return std::unexpected(w.error());
    std::lock_guard lock(env_.mutex);
    // operator[] inserts false for an unseen label, so by default the URL is reported.
    if (env_.url_failures[label])
      return fail("the webview did not report its URL");
    return (*w)->state.url;
  }
  Result<> navigate(const std::string& label, const std::string& url) override {
    auto w = find(label);
    if (!w)
      return std::unexpected(w.error());
    // page_navigation may refuse through on_navigation, but navigate still reports success once
    // the window exists.
    page_navigation(label, url);
    return {};
  }
  Result<> eval(const std::string& label, const std::string& script) override {
    return with(label, [script](Window& w) { w.state.evaluated_scripts.push_back(script); });
  }
  void deliver_event(const std::string& label, std::uint64_t document_id,
                     const Json& message) override {
    auto it = windows_.find(label);
    // A message addressed to an older document id is dropped, so events meant for a page that has
    // since navigated never reach the list.
    if (it == windows_.end() || it->second.state.document_id != document_id)
      return;
    std::lock_guard lock(events_mutex_);
    events_[label].push_back(message);
    // notify_all wakes any wait_for_events waiting on this list.
    events_cv_.notify_all();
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
    // Only the application menu is searched; tray menus are never changed here.
    auto* item = find_menu_item(app_menu_.items, id);
    if (!item)
      return fail("menu item not found");
    item->text = text;
    return {};
  }
  Result<> set_menu_item_enabled(const std::string& id, bool enabled) override {
    auto* item = find_menu_item(app_menu_.items, id);
    if (!item)
      return fail("menu item not found");
    item->enabled = enabled;
    return {};
  }
  Result<> create_tray(const TraySpec& spec) override {
    // A tray with an existing id is replaced whole.
    trays_[spec.id] = spec;
    return {};
  }
  Result<> set_tray_tooltip(const std::string& tray_id, const std::string& tooltip) override {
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
      // The failure switch is checked first, so while it is set even a new accelerator fails.
      if (env_.shortcut_fails)
        return fail("the shortcut is held by another program");
    }
    // A second registration of the same accelerator is refused and keeps the earlier handler.
    if (shortcuts_.contains(accelerator))
      return fail("the shortcut is already registered");
    shortcuts_[accelerator] = std::move(on_state);
    return {};
  }
  Result<> unregister_shortcut(const std::string& accelerator) override {
    // erase returns the number of entries removed, so 0 means the accelerator was never
    // registered.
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
  Result<> notify(const std::string& app_name, const std::string& title,
                  const std::string& body) override {
    std::lock_guard lock(env_.mutex);
    if (env_.notify_fails)
      return fail("no notification service");
    env_.notifications.push_back({app_name, title, body});
    return {};
  }
  // Folders a test set, else the XDG folders of the environment (a subprocess under test gets
  // its folders that way); nothing else, so a test never writes to a real home.
  AppDirectories directories(const std::string& identifier) override {
    std::lock_guard lock(env_.mutex);
    // This starts from the folders a test set and fills only those left unset.
    AppDirectories dirs = env_.directories;
    auto from_env = [&](const char* name) -> std::optional<std::filesystem::path> {
      const char* value = std::getenv(name);
      // An unset or empty variable gives nothing; a relative value is used as it stands.
      if (!value || !*value)
        return std::nullopt;
      return std::filesystem::path(value) / identifier;
    };
    if (!dirs.roaming_data)
      dirs.roaming_data = from_env("XDG_CONFIG_HOME");
    if (!dirs.local_data)
      dirs.local_data = from_env("XDG_DATA_HOME");
    if (!dirs.downloads) {
      // The download folder is used as given, without joining the identifier.
      if (const char* value = std::getenv("XDG_DOWNLOAD_DIR"); value && *value)
        dirs.downloads = std::filesystem::path(value);
    }
    return dirs;
  }
  CredentialStore& credential_store() override { return credentials_; }

  // ---- simulation (loop thread)
  void commit(const std::string& label, const std::string& url) {
    // operator[] creates an entry if the label is unknown, so force_url on an unseen label leaves
    // a bare window entry.
    auto& w = windows_[label];
    w.state.url = url;
    // Pre-increment makes the first document 1, leaving 0 free to mean no document, which invoke
    // sends for an unknown window.
    w.state.document_id = ++next_document_;
    host_->on_document_committed(label, w.state.document_id, url);
  }

  bool page_navigation(const std::string& label, const std::string& url) {
    auto it = windows_.find(label);
    if (it == windows_.end())
      return false;
    auto handler = it->second.state.spec.on_navigation;
    // A handler returning false blocks the commit. With no handler, every navigation commits.
    if (handler && !handler(url))
      return false;
    commit(label, url);
    return true;
  }

  double scale_of(PhysicalPosition position) {
    std::lock_guard lock(env_.mutex);
    // The bounds are half-open. With a 1920-wide monitor at x 0, x 1919 is inside it and x 1920 is
    // not.
    for (auto& m : env_.monitors)
      if (position.x >= m.position.x && position.y >= m.position.y &&
          position.x < m.position.x + static_cast<std::int32_t>(m.size.width) &&
          position.y < m.position.y + static_cast<std::int32_t>(m.size.height))
        return m.scale_factor;
    // A position on no monitor takes the first monitor's scale, or 1.0 when there are no monitors.
    return env_.monitors.empty() ? 1.0 : env_.monitors.front().scale_factor;
  }

  // This runs fn on the named window, or returns the not-found error without calling it.
  template <class F> Result<> with(const std::string& label, F fn) {
    auto w = find(label);
    if (!w)
      return std::unexpected(w.error());
    fn(**w);
    return {};
  }

  PlatformHost* host_ = nullptr;
  std::map<std::string, Window> windows_;
  std::uint64_t next_document_ = 0;
  Menu app_menu_;
  std::map<std::string, TraySpec> trays_;
  std::map<std::string, std::function<void(bool)>> shortcuts_;
  // A reference to the process-wide environment, so settings a test made before construction
  // apply.
  Environment& env_ = environment();
  MemoryCredentialStore credentials_;

  // loop_mutex_ guards tasks_, exit_code_ and running_, and loop_cv_ wakes run() for new tasks or
  // quit.
  std::mutex loop_mutex_;
  std::condition_variable loop_cv_;
  std::deque<std::function<void()>> tasks_;
  std::optional<int> exit_code_;
  bool running_ = false;

  // This is a separate lock, so readiness can be awaited without contending with the task queue.
  std::mutex ready_mutex_;
  std::condition_variable ready_cv_;
  bool ready_ = false;

  // Delivered events per label, guarded by events_mutex_, which any thread can read.
  std::mutex events_mutex_;
  std::condition_variable events_cv_;
  std::map<std::string, std::vector<Json>> events_;
};

// ---------------------------------------------------------------- Controller

namespace {

// With no platform there is nothing to drive, so the process aborts instead of returning a null
// reference.
HeadlessPlatform& current() {
  std::lock_guard lock(g_current_mutex);
  if (!g_current) {
    std::fprintf(stderr, "no headless platform exists\n");
    std::abort();
  }
  return *g_current;
}

// Runs `fn` on the headless loop and waits for its result.
template <class F> auto on_loop(F fn) -> std::invoke_result_t<F, HeadlessPlatform&> {
  using R = std::invoke_result_t<F, HeadlessPlatform&>;
  auto& platform = current();
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  // The task holds a reference to the platform that was current when it was posted.
  platform.post([&platform, promise, fn = std::move(fn)]() mutable {
    if constexpr (std::is_void_v<R>) {
      fn(platform);
      promise->set_value();
    } else {
      promise->set_value(fn(platform));
    }
  });
  // The 20-second bound turns a loop that never runs the task, for example one that has already
  // quit, into an abort instead of a hang.
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "headless loop did not answer\n");
    std::abort();
  }
  return future.get();
}

} // namespace

// Two waits share one deadline: first for any platform to register, then for its ready flag, which
// is set after on_ready returns.
bool Controller::wait_until_ready(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  HeadlessPlatform* platform = nullptr;
  {
    std::unique_lock lock(g_current_mutex);
    // The predicate is checked first, so a platform that already exists passes without waiting for
    // a notification.
    if (!g_current_created.wait_until(lock, deadline, [] { return g_current != nullptr; }))
      return false;
    platform = g_current;
  }
  std::unique_lock lock(platform->ready_mutex_);
  return platform->ready_cv_.wait_until(lock, deadline, [&] { return platform->ready_; });
}

void Controller::quit(int code) {
  current().quit(code);
}

std::future<CallResult> Controller::invoke(const std::string& label, const std::string& command,
                                           Json args) {
  auto promise = std::make_shared<std::promise<CallResult>>();
  auto future = promise->get_future();
  current().post([label, command, args = std::move(args), promise]() mutable {
    // current() is looked up again on the loop, so the call goes to whichever platform is
    // registered when the task runs.
    auto& p = current();
    auto it = p.windows_.find(label);
    PageCall call;
    call.window_label = label;
    // An unknown label still reaches the host, with document id 0, which commit never assigns, and
    // an empty URL.
    call.document_id = it == p.windows_.end() ? 0 : it->second.state.document_id;
    call.page_url = it == p.windows_.end() ? "" : it->second.state.url;
    call.command = command;
    call.args = std::move(args);
    call.settle = [promise](bool ok, Json value) {
      promise->set_value(CallResult{ok, std::move(value)});
    };
    p.host_->on_page_call(std::move(call));
  });
  return future;
}

CallResult Controller::call(const std::string& label, const std::string& command, Json args,
                            std::chrono::milliseconds timeout) {
  auto future = invoke(label, command, std::move(args));
  // On time-out the future is dropped; a later settle finds no reader.
  if (future.wait_for(timeout) != std::future_status::ready)
    return CallResult{false, Json("no answer within the test's time-out")};
  return future.get();
}

CallResult Controller::listen(const std::string& label, const std::string& event) {
  return call(label, "plugin:event|listen", Json{{"event", event}, {"handler", 1}});
}

bool Controller::navigate(const std::string& label, const std::string& url) {
  // The result is false when the label is unknown or on_navigation refuses.
  return on_loop([&](HeadlessPlatform& p) { return p.page_navigation(label, url); });
}

void Controller::force_url(const std::string& label, const std::string& url) {
  // This commits directly, skipping on_navigation, and gives the window a new document id.
  on_loop([&](HeadlessPlatform& p) { p.commit(label, url); });
}

void Controller::request_new_window(const std::string& label, const std::string& url) {
  on_loop([&](HeadlessPlatform& p) {
    auto it = p.windows_.find(label);
    if (it != p.windows_.end() && it->second.state.spec.on_new_window)
      it->second.state.spec.on_new_window(url);
  });
}

DownloadOutcome Controller::request_download(const std::string& label, const std::string& url,
                                             const std::string& proposed_destination) {
  return on_loop([&](HeadlessPlatform& p) {
    auto it = p.windows_.find(label);
    // With no window or no handler, the download proceeds to the proposed destination.
    if (it == p.windows_.end() || !it->second.state.spec.on_download)
      return DownloadOutcome{true, proposed_destination};
    DownloadEvent event{DownloadEvent::Kind::Requested, url, proposed_destination};
    bool proceed = it->second.state.spec.on_download(event);
    // The handler may rewrite the destination, so it is read back from the event.
    return DownloadOutcome{proceed, event.destination};
  });
}

std::vector<Json> Controller::events(const std::string& label) {
  auto& p = current();
  std::lock_guard lock(p.events_mutex_);
  // operator[] gives an empty list for an unseen label.
  return p.events_[label];
}

std::vector<Json> Controller::wait_for_events(const std::string& label, std::size_t count,
                                              std::chrono::milliseconds timeout) {
  auto& p = current();
  std::unique_lock lock(p.events_mutex_);
  // This returns after the time-out even with fewer than count events; the caller checks the size.
  p.events_cv_.wait_for(lock, timeout, [&] { return p.events_[label].size() >= count; });
  return p.events_[label];
}

WindowState Controller::window(const std::string& label) {
  return on_loop([&](HeadlessPlatform& p) {
    auto it = p.windows_.find(label);
    // An unknown label yields a default WindowState.
    return it == p.windows_.end() ? WindowState{} : it->second.state;
  });
}

bool Controller::request_close(const std::string& label) {
  return on_loop([&](HeadlessPlatform& p) {
    if (!p.windows_.contains(label))
      return false;
    WindowEvent event{WindowEvent::Kind::CloseRequested};
    p.host_->on_window_event(label, event);
    // The result is true only when the host prevented the close; otherwise the window is destroyed
    // and the result is false.
    if (event.close_prevented)
      return true;
    (void)p.destroy(label);
    return false;
  });
}

void Controller::set_focused(const std::string& label, bool focused) {
  on_loop([&](HeadlessPlatform& p) {
    auto it = p.windows_.find(label);
    if (it == p.windows_.end())
      return;
    // The state is set before the host hears the event, so its handler sees the new focus.
    it->second.state.focused = focused;
    WindowEvent event{focused ? WindowEvent::Kind::Focused : WindowEvent::Kind::Unfocused};
    p.host_->on_window_event(label, event);
  });
}

void Controller::minimize(const std::string& label) {
  on_loop([&](HeadlessPlatform& p) {
    auto it = p.windows_.find(label);
    if (it != p.windows_.end()) {
      // Minimizing clears focus and sends no event.
      it->second.state.minimized = true;
      it->second.state.focused = false;
    }
  });
}

void Controller::click_menu(const std::string& id) {
  on_loop([&](HeadlessPlatform& p) { p.host_->on_menu_event(id); });
}
void Controller::click_tray_menu(const std::string& tray_id, const std::string& item_id) {
  on_loop([&](HeadlessPlatform& p) { p.host_->on_tray_menu_event(tray_id, item_id); });
}
void Controller::click_tray(const std::string& tray_id) {
  // This always sends a plain click.
  on_loop([&](HeadlessPlatform& p) { p.host_->on_tray_event(tray_id, TrayEventKind::Click); });
}
void Controller::press_shortcut(const std::string& accelerator) {
  on_loop([&](HeadlessPlatform& p) {
    auto it = p.shortcuts_.find(accelerator);
    if (it != p.shortcuts_.end()) {
      // A press is delivered as a press then a release, within one task.
      it->second(true);
      it->second(false);
    }
  });
}

void Controller::set_monitors(std::vector<Monitor> monitors) {
  // This needs no platform; the setting applies to any platform, current or later.
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  env.monitors = std::move(monitors);
}
void Controller::set_cursor(std::optional<PhysicalPosition> position) {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  env.cursor = position;
}
void Controller::set_directories(AppDirectories directories) {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  env.directories = std::move(directories);
}
void Controller::fail_current_url(const std::string& label, bool fail) {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  env.url_failures[label] = fail;
}
void Controller::fail_open_url(bool fail) {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  env.open_url_fails = fail;
}
void Controller::fail_notify(bool fail) {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  env.notify_fails = fail;
}
void Controller::fail_shortcut_registration(bool fail) {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  env.shortcut_fails = fail;
}
void Controller::fail_credential_store(std::optional<CredentialFailure> failure) {
  // This acts on the current platform's store, so it needs a platform to exist.
  current().credentials_.fail_with(failure);
}

std::vector<std::string> Controller::opened_urls() {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  return env.opened_urls;
}
std::vector<Notification> Controller::notifications() {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  return env.notifications;
}
std::vector<std::string> Controller::registered_shortcuts() {
  return on_loop([](HeadlessPlatform& p) {
    std::vector<std::string> keys;
    for (auto& [key, handler] : p.shortcuts_)
      keys.push_back(key);
    return keys;
  });
}
Menu Controller::app_menu() {
  return on_loop([](HeadlessPlatform& p) { return p.app_menu_; });
}
std::optional<TraySpec> Controller::tray(const std::string& tray_id) {
  return on_loop([&](HeadlessPlatform& p) -> std::optional<TraySpec> {
    auto it = p.trays_.find(tray_id);
    if (it == p.trays_.end())
      return std::nullopt;
    return it->second;
  });
}
std::optional<std::vector<std::uint8_t>> Controller::credential(const std::string& service,
                                                                const std::string& name) {
  // The read goes to the current platform's in-memory store.
  return current().credentials_.entry(service, name);
}
std::optional<int> Controller::exit_code() {
  auto& p = current();
  std::lock_guard lock(p.loop_mutex_);
  return p.exit_code_;
}

void Controller::reset_environment() {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  env.monitors = {Monitor{"headless-0", {0, 0}, {1920, 1080}, 1.0}};
  env.cursor = PhysicalPosition{960, 540};
  env.directories = {};
  env.url_failures.clear();
  // The three failure switches are cleared in one chained assignment.
  env.open_url_fails = env.notify_fails = env.shortcut_fails = false;
  env.init_failure.reset();
  env.opened_urls.clear();
  env.notifications.clear();
}

void Controller::fail_platform_init(std::optional<std::string> failure) {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  env.init_failure = std::move(failure);
}

AppHandle Controller::app() {
  // The host counts as the application only if it is an AppCore; anything else, including a host
  // that was never set, aborts.
  auto* core = dynamic_cast<AppCore*>(current().host_);
  if (!core) {
    std::fprintf(stderr, "the headless platform has no application\n");
    std::abort();
  }
  // shared_from_this gives the handle shared ownership of the core.
  return AppHandle(core->shared_from_this());
}

Controller& controller() {
  static Controller instance;
  return instance;
}

} // namespace fw::headless

namespace fw {

std::unique_ptr<Platform> create_platform() {
  // Each call builds a new platform, which becomes the one the Controller drives.
  return std::make_unique<headless::HeadlessPlatform>();
}

} // namespace fw
