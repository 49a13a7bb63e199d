// The test controller: drives the newest headless platform from any thread.
#include "framework/backends/headless/headless_platform.h"

#include <cstdio>
#include <cstdlib>
#include <future>

namespace fw::headless {

// ---------------------------------------------------------------- Controller

namespace {

// As HeadlessPlatform::post, without needing the platform.
void post_to(LoopShared& loop, std::function<void()> task) {
  // loop_mutex makes the exit-code check and the push one step against quit_loop. Once an exit
  // code is set the task is dropped and never runs, so anyone waiting on it gets no answer;
  // on_loop turns that into an abort after its wait.
  std::unique_lock lock(loop.loop_mutex);
  if (loop.exit_code)
    return;
  loop.tasks.push_back(std::move(task));
  loop.loop_cv.notify_one();
}

// The newest platform's shared part; it stays valid while the program destroys the platform.
std::shared_ptr<LoopShared> current() {
  std::lock_guard lock(registry().mutex);
  // With no platform registered there is no loop to drive. The process aborts here, before any
  // caller can dereference an empty pointer.
  if (!registry().current) {
    std::fprintf(stderr, "no headless platform exists\n");
    std::abort();
  }
  // The copy of the shared pointer is returned while the registry lock is still held, so it cannot
  // be cleared between the check and the copy.
  return registry().current;
}

// Runs `fn` on the headless loop and waits for its result. Tasks run only inside the loop, while
// the platform exists.
template <class F> auto on_loop(F fn) -> std::invoke_result_t<F, HeadlessPlatform&> {
  using R = std::invoke_result_t<F, HeadlessPlatform&>;
  // The shared pointer is copied into the task, so the LoopShared stays alive until the task has
  // run, even if the registry moves on to a newer platform.
  auto shared = current();
  // The promise is shared because the task, stored in a std::function, must hold it by copy. The
  // future stays here for the caller to wait on.
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  // fn is moved into the task. Callers pass lambdas that capture their arguments by reference;
  // those stay valid because this function does not return until the task has run, or it aborts.
  post_to(*shared, [shared, promise, fn = std::move(fn)]() mutable {
    auto& platform = *shared->platform;
    if constexpr (std::is_void_v<R>) {
      fn(platform);
      promise->set_value();
    } else {
      promise->set_value(fn(platform));
    }
  });
  // This is a fixed 20-second bound. A task posted after quit is dropped by post_to and never sets
  // the promise, so an unbounded wait would hang the test; the abort turns that into a visible
  // failure.
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "headless loop did not answer\n");
    std::abort();
  }
  return future.get();
}

} // namespace

// Both stages share one deadline. The first waits for a platform whose loop has not quit to be
// registered, the second for that platform's ready flag. For example, with a 5 s timeout, if the
// first stage takes 3 s the second gets the remaining 2 s.
bool Controller::wait_until_ready(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::shared_ptr<LoopShared> shared;
  {
    std::unique_lock lock(registry().mutex);
    // The previous run's platform may still be registered; the program being started is the
    // next one.
    const auto fresh = [] {
      const auto& current = registry().current;
      if (!current)
        return false;
      // loop_mutex is taken while registry().mutex is held, because exit_code is written under
      // loop_mutex and must be read under it.
      std::lock_guard loop(current->loop_mutex);
      return !current->exit_code.has_value();
    };
    // The predicate is checked before waiting, so a platform that is already registered and
    // running passes at once without a notification.
    if (!registry().created.wait_until(lock, deadline, fresh))
      return false;
    // The copy is taken under the lock and keeps this run's shared state alive through the second
    // wait, even if another platform registers meanwhile.
    shared = registry().current;
  }
  std::unique_lock lock(shared->ready_mutex);
  // The wait passes once ready is true, which happens only after on_ready has returned on the loop
  // thread.
  return shared->ready_cv.wait_until(lock, deadline, [&] { return shared->ready; });
}

namespace {
// The failure switches are read by the platform's threads, so each is set under the lock.
void set_failure(bool Environment::*flag, bool fail) {
  // flag points to one bool member of Environment, so one helper serves each switch. For example,
  // &Environment::notify_fails makes it set env.notify_fails.
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  env.*flag = fail;
}
} // namespace

void Controller::quit(int code) {
  // quit_loop works on the shared part alone, so quitting needs no pointer to the platform itself.
  HeadlessPlatform::quit_loop(*current(), code);
}

std::future<CallResult> Controller::invoke(const std::string& label, const std::string& command,
                                           Json args) {
  auto promise = std::make_shared<std::promise<CallResult>>();
  auto future = promise->get_future();
  auto shared = current();
  // Unlike on_loop, this does not block. The host settles the call through call.settle, possibly
  // after this task has finished, so the caller gets the future instead.
  post_to(*shared, [shared, label, command, args = std::move(args), promise]() mutable {
    auto& p = *shared->platform;
    HeadlessWindow* window = p.find_window(label);
    PageCall call;
    call.window_label = label;
    // An unknown label is still passed to the host, with document id 0 and an empty URL, so the
    // host decides how to answer a call from no page.
    call.document_id = window ? window->state.document_id : 0;
    call.page_url = window ? window->state.url : "";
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
  // On time-out the future is dropped. If the host settles the promise later, the value has no
  // reader and is discarded.
  if (future.wait_for(timeout) != std::future_status::ready)
    return CallResult{false, Json("no answer within the test's time-out")};
  return future.get();
}

CallResult Controller::listen(const std::string& label, const std::string& event) {
  // The listen request takes the same path as a page call, with handler id 1.
  return call(label, "plugin:event|listen", Json{{"event", event}, {"handler", 1}});
}

bool Controller::navigate(const std::string& label, const std::string& url) {
  // page_navigation consults the window's on_navigation handler. The result is false when the
  // handler refuses or the label is unknown.
  return on_loop([&](HeadlessPlatform& p) { return p.page_navigation(label, url); });
}

void Controller::force_url(const std::string& label, const std::string& url) {
  // commit bypasses on_navigation. The URL becomes current with a fresh document id whatever the
  // handler would have said.
  on_loop([&](HeadlessPlatform& p) { p.commit(label, url); });
}

void Controller::request_new_window(const std::string& label, const std::string& url) {
  on_loop([&](HeadlessPlatform& p) {
    HeadlessWindow* window = p.find_window(label);
    if (window && window->state.spec.on_new_window)
      window->state.spec.on_new_window(url);
  });
}

bool Controller::fail_load(const std::string& label, const std::string& url) {
  return on_loop([&](HeadlessPlatform& p) {
    HeadlessWindow* window = p.find_window(label);
    // The result is false when the window or its handler is missing; otherwise it is the handler's
    // own answer.
    return window && window->state.spec.on_network_failure &&
           window->state.spec.on_network_failure(url);
  });
}

DownloadOutcome Controller::request_download(const std::string& label, const std::string& url,
                                             const std::string& proposed_destination) {
  return on_loop([&](HeadlessPlatform& p) {
    HeadlessWindow* window = p.find_window(label);
    // With no window or no download handler, the download proceeds to the proposed destination
    // unchanged.
    if (!window || !window->state.spec.on_download)
      return DownloadOutcome{true, proposed_destination};
    DownloadEvent event{DownloadEvent::Kind::Requested, url, proposed_destination};
    // The handler may rewrite event.destination, which is why the outcome reads the destination
    // back from the event.
    bool proceed = window->state.spec.on_download(event);
    return DownloadOutcome{proceed, event.destination};
  });
}

std::vector<Json> Controller::events(const std::string& label) {
  auto shared = current();
  std::lock_guard lock(shared->events_mutex);
  // operator[] inserts an empty list for an unseen label, so the answer is empty rather than an
  // error.
  return shared->events[label];
}

std::vector<Json> Controller::wait_for_events(const std::string& label, std::size_t count,
                                              std::chrono::milliseconds timeout) {
  auto shared = current();
  std::unique_lock lock(shared->events_mutex);
  // The list is returned as it stands when the time-out passes, which may hold fewer than count
  // entries; the caller checks the size.
  shared->events_cv.wait_for(lock, timeout,
                             [&] { return shared->events[label].size() >= count; });
  return shared->events[label];
}

WindowState Controller::window(const std::string& label) {
  return on_loop([&](HeadlessPlatform& p) {
    HeadlessWindow* window = p.find_window(label);
    // An unknown label yields a default-constructed WindowState instead of an error.
    return window ? window->state : WindowState{};
  });
}

// The result is true only when the host prevented the close. Otherwise the window is destroyed and
// the result is false, as it is for an unknown label.
bool Controller::request_close(const std::string& label) {
  return on_loop([&](HeadlessPlatform& p) {
    if (!p.has_window(label))
      return false;
    WindowEvent event{WindowEvent::Kind::CloseRequested};
    p.host_->on_window_event(label, event);
    if (event.close_prevented)
      return true;
    (void)p.destroy(label);
    return false;
  });
}

void Controller::set_focused(const std::string& label, bool focused) {
  on_loop([&](HeadlessPlatform& p) {
    HeadlessWindow* window = p.find_window(label);
    if (!window)
      return;
    // The state changes before the host hears the event, so a handler that reads the window sees
    // the new focus.
    window->state.focused = focused;
    WindowEvent event{focused ? WindowEvent::Kind::Focused : WindowEvent::Kind::Unfocused};
    p.host_->on_window_event(label, event);
  });
}

void Controller::minimize(const std::string& label) {
  on_loop([&](HeadlessPlatform& p) {
    if (HeadlessWindow* window = p.find_window(label)) {
      // Minimizing also drops focus. No window event reaches the host.
      window->state.minimized = true;
      window->state.focused = false;
    }
  });
}

void Controller::click_menu(const std::string& id) {
  on_loop([&](HeadlessPlatform& p) { p.host_->on_menu_event(id); });
}
void Controller::click_tray_menu(const std::string& tray_id, const std::string& item_id) {
  on_loop([&](HeadlessPlatform& p) { p.host_->on_tray_menu_event(tray_id, item_id); });
}
void Controller::click_tray(const std::string& tray_id, TrayEventKind kind) {
  on_loop([&](HeadlessPlatform& p) { p.host_->on_tray_event(tray_id, kind); });
}
void Controller::press_shortcut(const std::string& accelerator) {
  on_loop([&](HeadlessPlatform& p) {
    auto it = p.shortcuts_.find(accelerator);
    if (it != p.shortcuts_.end()) {
      // A key press is simulated as a press followed by a release, both within one loop task.
      it->second(true);
      it->second(false);
    }
  });
}

void Controller::set_monitors(std::vector<Monitor> monitors) {
  // Environment setters lock only env.mutex and need no platform, so a test can call them before
  // the program creates one.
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
  set_failure(&Environment::open_url_fails, fail);
}
void Controller::fail_notify(bool fail) {
  set_failure(&Environment::notify_fails, fail);
}
void Controller::fail_notification_settings(bool fail) {
  set_failure(&Environment::notification_settings_fail, fail);
}
void Controller::fail_shortcut_registration(bool fail) {
  set_failure(&Environment::shortcut_fails, fail);
}
void Controller::fail_tray(bool fail) {
  set_failure(&Environment::tray_fails, fail);
}
void Controller::fail_credential_store(std::optional<CredentialFailure> failure) {
  // The credential failure lives in the current platform's shared part, so, unlike the environment
  // switches, it needs a platform to exist.
  auto shared = current();
  std::lock_guard lock(shared->credentials.mutex);
  shared->credentials.failure = failure;
}

std::vector<std::string> Controller::opened_urls() {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  return env.opened_urls;
}
std::vector<std::filesystem::path> Controller::restarts() {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  return env.restarts;
}
std::vector<Notification> Controller::notifications() {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  return env.notifications;
}
int Controller::notification_settings_opened() {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  return env.notification_settings_opened;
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
std::size_t Controller::credential_reads() {
  auto shared = current();
  std::lock_guard lock(shared->credentials.mutex);
  return shared->credentials.reads;
}
std::optional<std::vector<std::uint8_t>> Controller::credential(const std::string& service,
                                                                const std::string& name) {
  auto shared = current();
  std::lock_guard lock(shared->credentials.mutex);
  auto it = shared->credentials.entries.find({service, name});
  if (it == shared->credentials.entries.end())
    return std::nullopt;
  return it->second;
}
std::optional<int> Controller::exit_code() {
  auto shared = current();
  std::lock_guard lock(shared->loop_mutex);
  // exit_code is written under loop_mutex, so it is read under the same lock; it stays empty until
  // quit.
  return shared->exit_code;
}

void Controller::reset_environment() {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  // These are the start-up defaults: one 1920x1080 monitor at scale 1.0, with the cursor at its
  // centre, (960, 540).
  env.monitors = {Monitor{"headless-0", {0, 0}, {1920, 1080}, 1.0}};
  env.cursor = PhysicalPosition{960, 540};
  env.directories = {};
  env.url_failures.clear();
  env.open_url_fails = env.notify_fails = env.shortcut_fails = env.tray_fails = false;
  env.notification_settings_fail = false;
  env.notification_settings_opened = 0;
  env.init_failure.reset();
  env.opened_urls.clear();
  env.notifications.clear();
  env.restarts.clear();
}

void Controller::fail_platform_init(std::optional<std::string> failure) {
  auto& env = environment();
  std::lock_guard lock(env.mutex);
  env.init_failure = std::move(failure);
}

AppHandle Controller::app() {
  auto shared = current();
  std::optional<AppHandle> app;
  {
    std::lock_guard lock(shared->loop_mutex);
    // application is a weak reference; lock() yields nothing once the application is gone, and it
    // is read under loop_mutex.
    app = shared->application.lock();
  }
  if (!app) {
    std::fprintf(stderr, "the headless platform has no application\n");
    std::abort();
  }
  return *app;
}

Controller& controller() {
  // A function-local static, built once on first use and shared by every test in the process.
  static Controller instance;
  return instance;
}

} // namespace fw::headless
