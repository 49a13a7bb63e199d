#pragma once

#include "framework/core/context.h"
#include "framework/core/error.h"
#include "framework/core/invoke.h"
#include "framework/core/platform.h"
#include "framework/core/plugin.h"
#include "framework/core/runtime.h"
#include "framework/core/subscription.h"
#include "framework/core/weak_app.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace fw {

class AppCore;
class AppHandle;

// A window found by label. Every method may be called from any thread: off the main thread the
// operation is posted to the event loop and waited for (a couple of seconds at most); a window
// that no longer exists, or a loop that does not answer, is an error.
class WindowHandle {
public:
  WindowHandle(std::shared_ptr<AppCore> core, std::string label)
      : core_(std::move(core)), label_(std::move(label)) {}
  const std::string& label() const { return label_; }
  // The application this window belongs to.
  AppHandle app() const;
  bool exists() const;
  Result<> show() const;
  Result<> hide() const;
  Result<> set_focus() const;
  Result<> unminimize() const;
  Result<bool> is_visible() const;
  Result<bool> is_minimized() const;
  Result<bool> is_maximized() const;
  Result<> set_maximized(bool maximized) const;
  // Full-screen state, decorations and the inner size are not readable on every backend; those
  // that cannot answer say so.
  Result<bool> is_fullscreen() const;
  Result<> set_fullscreen(bool fullscreen) const;
  Result<bool> is_decorated() const;
  Result<> set_decorations(bool decorations) const;
  Result<> set_position(PhysicalPosition position) const;
  Result<PhysicalPosition> outer_position() const;
  Result<> set_inner_size(LogicalSize size) const;
  Result<LogicalSize> inner_size() const;
  Result<PhysicalSize> outer_size() const;
  Result<double> scale_factor() const;
  Result<std::string> current_url() const;
  Result<> navigate(const std::string& url) const;
  Result<> eval(const std::string& script) const;
  Result<> destroy() const;
  // Sends an event to the listeners of this window's current page.
  Result<> emit(const std::string& event, const Json& payload) const;

private:
  std::shared_ptr<AppCore> core_;
  std::string label_;
};

using ListenerId = std::uint64_t;

// What happened to a tray icon: a click on the icon, or a click on one of its menu items.
struct TrayEvent {
  enum class Kind { Click, DoubleClick, MenuItem };
  std::string tray_id;
  Kind kind = Kind::Click;
  // MenuItem: the item's id.
  std::string item_id;
};

using MenuHook = std::function<Result<Menu>(AppHandle)>;
using MenuEventHook = std::function<void(AppHandle, const std::string& id)>;
using WindowEventHook = std::function<void(const WindowHandle&, WindowEvent&)>;
using WindowCreatedHook = std::function<void(const WindowHandle&)>;
using TrayEventHook = std::function<void(AppHandle, const TrayEvent&)>;
using ExitHook = std::function<void(AppHandle)>;
using SetupHook = std::function<Result<>(AppHandle)>;

// A cheap, copyable handle to the running application: the API of the program and of plug-ins.
// Every method may be called from any thread unless it says otherwise; a method that needs the
// event loop posts to it and, when it answers something, waits for it a couple of seconds at
// most.
class AppHandle {
public:
  explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}
  // A reference that does not keep the application alive.
  WeakAppHandle weak() const;

  // --- shared state, one object per type, found by type from any thread
  template <class T> bool manage(std::shared_ptr<T> value) const {
    return manage_erased(typeid(T), std::static_pointer_cast<void>(std::move(value)));
  }
  template <class T> T* try_state() const { return static_cast<T*>(find_state(typeid(T))); }
  // Aborts when absent: every state is registered before any caller can ask for it.
  template <class T> T& state() const { return *static_cast<T*>(require_state(typeid(T))); }

  const Context& context() const;
  Runtime& runtime() const;
  // The origin under which the running backend serves the embedded pages.
  LocalPageOrigin local_page_origin() const;

  // --- the main thread
  // Runs `fn` on the main thread and answers its Result: at once when called there, otherwise
  // posted and waited for a couple of seconds at most (then "event loop unavailable").
  template <class F> auto on_main(F fn) const -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    auto answer = std::make_shared<std::optional<R>>();
    if (!run_on_main_and_wait([answer, fn = std::move(fn)]() mutable { answer->emplace(fn()); }))
      return fail(ErrorKind::Unavailable, "event loop unavailable");
    return std::move(**answer);
  }
  // Runs `task` on the main thread later; dropped once the loop has ended.
  void post(std::function<void()> task) const;
  // A function that posts to the main thread without keeping the application alive, for a
  // plug-in's own thread that the plug-in stops in its destructor (the plug-ins go before the
  // loop does).
  std::function<void(std::function<void()>)> main_thread_poster() const;

  // --- windows
  Result<> create_window(WindowSpec spec) const;
  WindowHandle window(const std::string& label) const { return WindowHandle(core_, label); }
  std::vector<std::string> window_labels() const;
  std::vector<Monitor> monitors() const;
  std::optional<PhysicalPosition> cursor_position() const;

  // --- subscriptions: each callback runs on the main thread until its Subscription goes.
  // Window-event subscribers run before the builder's window-event hook, so a window that the
  // program hides on a close request is still seen as it was.
  Subscription on_window_created(WindowCreatedHook callback) const;
  Subscription on_window_event(WindowEventHook callback) const;
  Subscription on_menu_event(MenuEventHook callback) const;
  Subscription on_tray_event(TrayEventHook callback) const;
  // When the event loop has ended, while the windows still exist.
  Subscription on_exit(ExitHook callback) const;

  // --- events: to one window's listening pages, or app-wide (native listeners and every window)
  Result<> emit_to(const std::string& label, const std::string& event, const Json& payload) const;
  void emit(const std::string& event, const Json& payload) const;
  ListenerId listen(const std::string& event, std::function<void(const Json&)> handler) const;
  void unlisten(ListenerId id) const;

  // --- permissions
  [[nodiscard]] Result<> add_capability(const acl::Capability& capability) const;

  // --- menus, tray
  Result<> set_menu_item_text(const std::string& id, const std::string& text) const;
  Result<> set_menu_item_enabled(const std::string& id, bool enabled) const;
  Result<> create_tray(TraySpec spec,
                       std::function<void(AppHandle, const std::string& item_id)> on_menu,
                       std::function<void(AppHandle, TrayEventKind)> on_event) const;
  Result<> set_tray_tooltip(const std::string& tray_id, const std::string& tooltip) const;
  Result<> set_tray_menu(const std::string& tray_id, Menu menu) const;

  // --- plug-ins
  [[nodiscard]] Result<> add_plugin(std::shared_ptr<Plugin> plugin) const;
  template <class P> P* plugin() const {
    for (auto& p : plugins())
      if (auto* typed = dynamic_cast<P*>(p.get()))
        return typed;
    return nullptr;
  }
  // Registers a framework command ("plugin:NAME|COMMAND") answered before the program's handler.
  void register_command(const std::string& key, std::function<void(Invocation&)> handler) const;

  // --- desktop services
  AppDirectories directories() const;
  CredentialStore& credential_store() const;
  Result<> open_url(const std::string& url) const;
  Result<> open_notification_settings() const;
  // Never waits for the notification service; `done` runs once, on any thread (see
  // Platform::notify).
  void notify(NotificationSpec notification, NotifyDone done) const;
  Result<> register_shortcut(const std::string& accelerator,
                             std::function<void(AppHandle, bool pressed)> handler) const;

  // --- lifetime
  // Ends the event loop; `App::run` then ends the application in order (see App::run) and
  // returns `code`. Returns at once.
  void exit(int code) const;
  // Ends the application as `exit(0)` does and then starts the program again with the same
  // arguments, in place of this process, once the teardown is over (so the window state is
  // saved first). Answers once the loop has ended, or at once with the reason when the program
  // could not be started; nothing ends then.
  [[nodiscard]] Result<> restart() const;
  // The same with another program file, such as a newly installed version of this one.
  [[nodiscard]] Result<> restart(const std::filesystem::path& program) const;

private:
  friend class CallingWindow;
  bool manage_erased(std::type_index type, std::shared_ptr<void> value) const;
  void* find_state(std::type_index type) const;
  void* require_state(std::type_index type) const;
  // A snapshot: plug-ins are only ever added, and the application keeps each one alive.
  std::vector<std::shared_ptr<Plugin>> plugins() const;
  // False when the loop has ended or did not run the task in time.
  bool run_on_main_and_wait(std::function<void()> task) const;

  std::shared_ptr<AppCore> core_;
};

class App;

// Assembles the application: plug-ins, hooks and shared state, then `build`.
class Builder {
public:
  // The backend is chosen by the caller: the program's `main` or a test harness.
  explicit Builder(std::unique_ptr<Platform> platform);
  Builder& plugin(std::shared_ptr<Plugin> plugin);
  Builder& menu(MenuHook hook);
  Builder& on_menu_event(MenuEventHook hook);
  template <class T> Builder& manage(std::shared_ptr<T> value) {
    states_.emplace_back(typeid(T), std::static_pointer_cast<void>(std::move(value)));
    return *this;
  }
  Builder& on_window_event(WindowEventHook hook);
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupHook hook);
  // Event names beginning with `prefix` are the program's own: pages may listen to them but
  // never emit them (event_names.h). Names holding "://" are reserved for the framework and its
  // plug-ins without asking.
  Builder& reserve_events(std::string prefix);
  // Initialises the platform and its loop, installs the menu from the menu hook and initialises the
  // plug-ins in registration order. Any failure is returned with its description.
  [[nodiscard]] Result<App> build(Context context);

private:
  friend class App;
  std::vector<std::shared_ptr<Plugin>> plugins_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states_;
  MenuHook menu_hook_;
  MenuEventHook menu_event_hook_;
  WindowEventHook window_event_hook_;
  CommandHandler command_handler_;
  SetupHook setup_hook_;
  std::vector<std::string> reserved_event_prefixes_;
  std::unique_ptr<Platform> platform_;
};

class App {
public:
  // Until `run` returns: `run` ends the application.
  AppHandle handle() const { return AppHandle(core_); }
  // Runs the event loop on the calling thread until `exit` (or a termination signal: SIGTERM,
  // SIGINT and SIGHUP end the loop with 0, see framework/os/termination_signals.h); answers the
  // exit code. The setup hook runs once when the loop is ready; a setup error ends the loop at
  // once and is answered as it is (the exit subscribers do not run then): the program's `main`
  // decides what it means.
  //
  // Then the application ends, on this thread, in this order:
  //   1. the exit subscribers run, while the windows still exist (the window state is saved);
  //   2. the run time stops: queued tasks and timers are dropped, running tasks are asked to
  //      stop (HTTP transfers end) and the workers are joined, within Runtime::kShutdownDeadline;
  //   3. the plug-ins go, newest first (each joins its own threads), then the subscriptions,
  //      hooks, commands and listeners, then the shared state;
  //   4. the windows and the platform go with the application's last reference, which this
  //      thread holds (tasks and plug-in threads hold weak handles);
  //   5. a restart that was asked for replaces the process; `run` answers only when that fails.
  // When a task is still running at the deadline of step 2, steps 3 and 4 are skipped: freeing
  // the application under it would be worse than leaving it to the process's end.
  [[nodiscard]] Result<int> run();

private:
  friend class Builder;
  explicit App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}
  std::shared_ptr<AppCore> core_;
  SetupHook setup_hook_;
};

} // namespace fw
