/*
 * Implements the public handles and the start and end of the application over one shared AppCore.
 * WindowHandle and AppHandle each hold a shared_ptr to the core. Window and most platform
 * operations are sent to the loop thread through on_main and answer with its Result, while states,
 * plug-ins, tray callbacks and observer lists are kept in the core under their own mutexes.
 * Builder collects hooks, states and plug-ins; build creates the core, initialises the platform,
 * installs the menu and initialises plug-ins in order. App::run runs the loop with the setup hook,
 * notifies exit observers, then shuts the runtime down and performs any restart asked for.
 */
#include "framework/core/app.h"

#include "framework/core/private/app_core.h"

#include <cstdio>
#include <cstdlib>

namespace fw {

// ---------------------------------------------------------------- WindowHandle

namespace {

// The one main-thread hop for window operations: find the window there, then run `operation`.
// The arguments are copied into the posted task.
template <class R, class... Params, class... Args>
Result<R> window_call(const std::shared_ptr<AppCore>& core, const std::string& label,
                      Result<R> (WindowBackend::*operation)(Params...), Args... args) {
  // The task holds its own reference to the core, so the core outlives the hop. Example:
  // set_maximized(true) on "main" looks up "main" on the loop thread and calls set_maximized(true)
  // on it. An unknown label answers the lookup's error without calling anything.
  return AppHandle(core).on_main([core, label, operation, args...]() -> Result<R> {
    auto window = core->platform->window(label);
    if (!window)
      return std::unexpected(window.error());
    // The first * opens the Result, the second reaches the backend, and the pointer-to-member call
    // runs the chosen operation on it.
    return ((**window).*operation)(args...);
  });
}

} // namespace

AppHandle WindowHandle::app() const {
  return AppHandle(core_);
}

bool WindowHandle::exists() const {
  auto answer = AppHandle(core_).on_main([core = core_, label = label_]() -> Result<bool> {
    return core->platform->has_window(label);
  });
  // A failed hop reads the same as a window that does not exist.
  return answer && *answer;
}

Result<> WindowHandle::show() const {
  return window_call(core_, label_, &WindowBackend::show);
}
Result<> WindowHandle::hide() const {
  return window_call(core_, label_, &WindowBackend::hide);
}
Result<> WindowHandle::set_focus() const {
  return window_call(core_, label_, &WindowBackend::set_focus);
}
Result<> WindowHandle::unminimize() const {
  return window_call(core_, label_, &WindowBackend::unminimize);
}
Result<> WindowHandle::destroy() const {
  // Goes through the platform rather than window_call, since the platform removes the window
  // itself.
  return AppHandle(core_).on_main(
      [core = core_, label = label_] { return core->platform->destroy(label); });
}
Result<bool> WindowHandle::is_maximized() const {
  return window_call(core_, label_, &WindowBackend::is_maximized);
}
Result<> WindowHandle::set_maximized(bool maximized) const {
  return window_call(core_, label_, &WindowBackend::set_maximized, maximized);
}
Result<bool> WindowHandle::is_fullscreen() const {
  return window_call(core_, label_, &WindowBackend::is_fullscreen);
}
Result<> WindowHandle::set_fullscreen(bool fullscreen) const {
  return window_call(core_, label_, &WindowBackend::set_fullscreen, fullscreen);
}
Result<bool> WindowHandle::is_decorated() const {
  return window_call(core_, label_, &WindowBackend::is_decorated);
}
Result<> WindowHandle::set_decorations(bool decorations) const {
  return window_call(core_, label_, &WindowBackend::set_decorations, decorations);
}
Result<PhysicalPosition> WindowHandle::outer_position() const {
  return window_call(core_, label_, &WindowBackend::outer_position);
}
Result<LogicalSize> WindowHandle::inner_size() const {
  return window_call(core_, label_, &WindowBackend::inner_size);
}
Result<bool> WindowHandle::is_visible() const {
  return window_call(core_, label_, &WindowBackend::is_visible);
}
Result<bool> WindowHandle::is_minimized() const {
  return window_call(core_, label_, &WindowBackend::is_minimized);
}
Result<> WindowHandle::set_position(PhysicalPosition position) const {
  return window_call(core_, label_, &WindowBackend::set_position, position);
}
Result<> WindowHandle::set_inner_size(LogicalSize size) const {
  return window_call(core_, label_, &WindowBackend::set_inner_size, size);
}
Result<PhysicalSize> WindowHandle::outer_size() const {
  return window_call(core_, label_, &WindowBackend::outer_size);
}
Result<double> WindowHandle::scale_factor() const {
  return window_call(core_, label_, &WindowBackend::scale_factor);
}
Result<std::string> WindowHandle::current_url() const {
  return window_call(core_, label_, &WindowBackend::current_url);
}
Result<> WindowHandle::navigate(const std::string& url) const {
  return window_call(core_, label_, &WindowBackend::navigate, url);
}
Result<> WindowHandle::eval(const std::string& script) const {
  return window_call(core_, label_, &WindowBackend::eval, script);
}
Result<> WindowHandle::emit(const std::string& event, const Json& payload) const {
  // No main-thread hop here; the core's emit_to is called from the caller's thread.
  return core_->emit_to(label_, event, payload);
}

// ---------------------------------------------------------------- AppHandle

std::optional<AppHandle> WeakAppHandle::lock() const {
  // Succeeds only while some AppHandle still keeps the core alive.
  if (auto core = core_.lock())
    return AppHandle(std::move(core));
  return std::nullopt;
}

WeakAppHandle AppHandle::weak() const {
  return WeakAppHandle(core_);
}

bool AppHandle::manage_erased(std::type_index type, std::shared_ptr<void> value) const {
  std::lock_guard lock(core_->state_mutex);
  // emplace never overwrites: a second value of a type already registered is refused, answers
  // false and the first value stays.
  return core_->states.emplace(type, std::move(value)).second;
}

void* AppHandle::find_state(std::type_index type) const {
  std::lock_guard lock(core_->state_mutex);
  auto it = core_->states.find(type);
  // The pointer points into the value the map keeps; the map keeps ownership.
  return it == core_->states.end() ? nullptr : it->second.get();
}

void* AppHandle::require_state(std::type_index type) const {
  void* found = find_state(type);
  if (!found) {
    // A missing state aborts the process after naming the type as std::type_index::name spells it.
    std::fprintf(stderr, "state of type %s requested but never registered\n", type.name());
    std::abort();
  }
  return found;
}

std::vector<std::shared_ptr<Plugin>> AppHandle::plugins() const {
  std::lock_guard lock(core_->plugins_mutex);
  // Returns a copy of the list, so the caller iterates it without holding plugins_mutex.
  return core_->plugins;
}

const Context& AppHandle::context() const {
  return core_->context;
}
Runtime& AppHandle::runtime() const {
  return core_->runtime;
}
bool AppHandle::run_on_main_and_wait(std::function<void()> task) const {
  return core_->run_on_main_and_wait(std::move(task));
}

void AppHandle::post(std::function<void()> task) const {
  core_->platform->post(std::move(task));
}

std::function<void(std::function<void()>)> AppHandle::main_thread_poster() const {
  // Platform::post is thread-safe, and the platform outlives every plug-in.
  Platform* platform = core_->platform.get();
  return [platform](std::function<void()> task) { platform->post(std::move(task)); };
}

LocalPageOrigin AppHandle::local_page_origin() const {
  return core_->platform->local_page_origin();
}

Result<> AppHandle::create_window(WindowSpec spec) const {
  return on_main([core = core_, spec = std::move(spec)]() -> Result<> {
    // Observers hear of a window only after the platform has created it, on the loop thread, each
    // receiving a handle for the new label; a failed creation notifies none.
    if (auto created = core->platform->create_window(spec); !created)
      return created;
    for (const auto& observer : core->window_created_observers->snapshot())
      observer(WindowHandle(core, spec.label));
    return {};
  });
}

std::vector<std::string> AppHandle::window_labels() const {
  auto answer = on_main([core = core_]() -> Result<std::vector<std::string>> {
    return core->platform->window_labels();
  });
  // A failed hop answers an empty list, the same as having no windows; monitors and
  // cursor_position below fall back in the same way.
  return answer ? *answer : std::vector<std::string>{};
}

Subscription AppHandle::on_window_created(WindowCreatedHook callback) const {
  return core_->window_created_observers->add(std::move(callback));
}
Subscription AppHandle::on_window_event(WindowEventHook callback) const {
  return core_->window_event_observers->add(std::move(callback));
}
Subscription AppHandle::on_menu_event(MenuEventHook callback) const {
  return core_->menu_event_observers->add(std::move(callback));
}
Subscription AppHandle::on_tray_event(TrayEventHook callback) const {
  return core_->tray_event_observers->add(std::move(callback));
}
Subscription AppHandle::on_exit(ExitHook callback) const {
  return core_->exit_observers->add(std::move(callback));
}

std::vector<Monitor> AppHandle::monitors() const {
  auto answer = on_main(
      [core = core_]() -> Result<std::vector<Monitor>> { return core->platform->monitors(); });
  return answer ? *answer : std::vector<Monitor>{};
}

std::optional<PhysicalPosition> AppHandle::cursor_position() const {
  auto answer = on_main([core = core_]() -> Result<std::optional<PhysicalPosition>> {
    return core->platform->cursor_position();
  });
  return answer ? *answer : std::nullopt;
}

Result<> AppHandle::emit_to(const std::string& label, const std::string& event,
                            const Json& payload) const {
  return core_->emit_to(label, event, payload);
}
void AppHandle::emit(const std::string& event, const Json& payload) const {
  core_->emit_app_wide(event, payload);
}
ListenerId AppHandle::listen(const std::string& event,
                             std::function<void(const Json&)> handler) const {
  return core_->listen_native(event, std::move(handler));
}
void AppHandle::unlisten(ListenerId id) const {
  core_->unlisten_native(id);
}

Result<> AppHandle::add_capability(const acl::Capability& capability) const {
  // Goes straight to the authority without a main-thread hop; a capability that fails to expand
  // leaves the tables unchanged.
  return core_->authority.add_capability(capability);
}

Result<> AppHandle::set_menu_item_text(const std::string& id, const std::string& text) const {
  return on_main([core = core_, id, text] { return core->platform->set_menu_item_text(id, text); });
}
Result<> AppHandle::set_menu_item_enabled(const std::string& id, bool enabled) const {
  return on_main(
      [core = core_, id, enabled] { return core->platform->set_menu_item_enabled(id, enabled); });
}

Result<> AppHandle::create_tray(TraySpec spec,
                                std::function<void(AppHandle, const std::string&)> on_menu,
                                std::function<void(AppHandle, TrayEventKind)> on_event) const {
  {
    std::lock_guard lock(core_->tray_mutex);
    // Stored before the tray is created, under the tray's id; a repeated id replaces the earlier
    // callbacks, and they stay stored even if creation fails.
    core_->trays[spec.id] = AppCore::TrayCallbacks{std::move(on_menu), std::move(on_event)};
  }
  return on_main(
      [core = core_, spec = std::move(spec)] { return core->platform->create_tray(spec); });
}
Result<> AppHandle::set_tray_tooltip(const std::string& tray_id, const std::string& tooltip) const {
  return on_main([core = core_, tray_id, tooltip] {
    return core->platform->set_tray_tooltip(tray_id, tooltip);
  });
}
Result<> AppHandle::set_tray_menu(const std::string& tray_id, Menu menu) const {
  return on_main([core = core_, tray_id, menu = std::move(menu)] {
    return core->platform->set_tray_menu(tray_id, menu);
  });
}

Result<> AppHandle::add_plugin(std::shared_ptr<Plugin> plugin) const {
  AppHandle self = *this;
  // initialize runs before the plug-in is listed and without plugins_mutex held, so a failing
  // plug-in is never added to the list.
  if (auto initialized = plugin->initialize(self); !initialized)
    return initialized;
  std::lock_guard lock(core_->plugins_mutex);
  core_->plugins.push_back(std::move(plugin));
  return {};
}

void AppHandle::register_command(const std::string& key,
                                 std::function<void(Invocation&)> handler) const {
  core_->register_command(key, std::move(handler));
}

AppDirectories AppHandle::directories() const {
  return core_->platform->directories(core_->context.config.identifier);
}
CredentialStore& AppHandle::credential_store() const {
  return core_->platform->credential_store();
}
Result<> AppHandle::open_url(const std::string& url) const {
  return core_->platform->open_url(url);
}
Result<> AppHandle::open_notification_settings() const {
  return core_->platform->open_notification_settings();
}
void AppHandle::notify(NotificationSpec notification, NotifyDone done) const {
  core_->platform->notify(std::move(notification), std::move(done));
}

Result<> AppHandle::register_shortcut(const std::string& accelerator,
                                      std::function<void(AppHandle, bool)> handler) const {
  // The shortcut holds only a weak reference, so it does not keep the core alive; a press after
  // the core is gone calls nothing.
  std::weak_ptr<AppCore> weak = core_;
  return on_main([core = core_, accelerator, weak, handler = std::move(handler)] {
    return core->platform->register_shortcut(accelerator, [weak, handler](bool pressed) {
      if (auto alive = weak.lock())
        handler(AppHandle(alive), pressed);
    });
  });
}

void AppHandle::exit(int code) const {
  // Posted through run_on_main, and the quit's outcome is not passed back to the caller.
  core_->run_on_main([core = core_, code] { core->platform->quit(code); });
}

Result<> AppHandle::restart() const {
  // On Linux this path names the executable of the running process.
  return restart("/proc/self/exe");
}

Result<> AppHandle::restart(const std::filesystem::path& program) const {
  // Preparation happens before anything stops, so if it fails the program keeps running and the
  // error is returned.
  auto replace_process = core_->platform->prepare_restart(program);
  if (!replace_process)
    return std::unexpected(replace_process.error());
  // The replacement is kept in the core and taken again at the end of App::run, after the loop has
  // ended.
  core_->request_restart(std::move(*replace_process));
  // Waited for, so that nothing the caller answers afterwards reaches a page: the loop has
  // ended and drops what is posted to it.
  (void)run_on_main_and_wait([core = core_] { core->platform->quit(0); });
  return {};
}

// ---------------------------------------------------------------- Builder and App

namespace {
// The loop's code when the setup failed; App::run answers the setup's error instead.
constexpr int kSetupFailedCode = 101;
} // namespace

Builder::Builder(std::unique_ptr<Platform> platform) : platform_(std::move(platform)) {}

Builder& Builder::plugin(std::shared_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}
Builder& Builder::menu(MenuHook hook) {
  menu_hook_ = std::move(hook);
  return *this;
}
Builder& Builder::on_menu_event(MenuEventHook hook) {
  menu_event_hook_ = std::move(hook);
  return *this;
}
Builder& Builder::on_window_event(WindowEventHook hook) {
  window_event_hook_ = std::move(hook);
  return *this;
}
Builder& Builder::invoke_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

Builder& Builder::reserve_events(std::string prefix) {
  reserved_event_prefixes_.push_back(std::move(prefix));
  return *this;
}

Result<App> Builder::build(Context context) {
  // build moves the platform into the core, so a second build on the same Builder fails here.
  if (!platform_)
    return fail("no platform backend was given");
  auto core = std::make_shared<AppCore>(std::move(platform_), std::move(context));
  core->set_main_thread();
  if (auto ready = core->platform->init(*core); !ready)
    return std::unexpected(ready.error());

  // States given to the Builder are in place before the menu hook and any plug-in run, so both can
  // find them.
  for (auto& [type, value] : states_)
    core->states.emplace(type, std::move(value));
  core->menu_event_hook = std::move(menu_event_hook_);
  core->window_event_hook = std::move(window_event_hook_);
  core->command_handler = std::move(command_handler_);
  core->reserved_event_prefixes = std::move(reserved_event_prefixes_);

  AppHandle handle(core);
  if (menu_hook_) {
    auto menu = menu_hook_(handle);
    if (!menu)
      return std::unexpected(menu.error());
    if (auto installed = core->platform->set_app_menu(*menu); !installed)
      return std::unexpected(installed.error());
  }
  for (auto& plugin : plugins_) {
    if (auto added = handle.add_plugin(plugin); !added) {
      // An Ended error is passed on unchanged; any other keeps its kind but its message names the
      // plug-in that failed.
      if (added.error().kind == ErrorKind::Ended)
        return std::unexpected(added.error());
      return fail(added.error().kind,
                  "plugin " + plugin->name() + " failed to initialize: " + added.error().message);
    }
  }
  App app(core);
  // The setup hook is only stored here; it runs later inside App::run's loop.
  app.setup_hook_ = std::move(setup_hook_);
  return app;
}

namespace {

// Steps 2 to 4 of App::run's end; answers the restart asked for, if any.
std::function<Result<>()> end_application(std::shared_ptr<AppCore> core) {
  // Taken out of the core before the core's parts are released.
  auto restart = core->take_restart();
  // If a background task did not stop in time, the core goes into a vector that is never freed
  // instead of being released, so the still-running task never touches freed parts.
  if (core->runtime.shutdown() == Runtime::Drained::No) {
    std::fprintf(stderr, "a background task did not stop in time; the program ends around it\n");
    std::fflush(stderr);
    // Kept for the rest of the process, past static destruction too: the task may still use it.
    static auto* const outlived = new std::vector<std::shared_ptr<AppCore>>;
    outlived->push_back(std::move(core));
    return restart;
  }
  // Parts are released only once every background task has stopped.
  core->release_parts();
  return restart;
}

} // namespace

Result<int> App::run() {
  std::shared_ptr<AppCore> core = core_;
  core->set_main_thread();
  core->watch_termination_signals();
  core->set_loop_state(AppCore::LoopState::Running);
  std::optional<Error> setup_error;
  // The lambda captures core and setup_error by reference, which is valid because platform->run
  // returns before this frame ends.
  int code = core->platform->run([&core, &setup_error, setup = std::move(setup_hook_)] {
    if (!setup)
      return;
    // The program never gets to run without its setup.
    if (auto done = setup(AppHandle(core)); !done) {
      setup_error = done.error();
      // Example: setup fails, so the loop quits with 101, exit observers are skipped, and run
      // returns the setup's error instead of 101.
      core->platform->quit(kSetupFailedCode);
    }
  });
  // Exit observers run only when the setup succeeded or there was none.
  if (!setup_error)
    for (const auto& observer : core->exit_observers->snapshot())
      observer(AppHandle(core));
  core->set_loop_state(AppCore::LoopState::Ended);
  // The application ends with this call; this frame holds its last reference.
  core_.reset();
  auto restart = end_application(std::move(core));
  if (setup_error)
    return std::unexpected(*setup_error);
  // The restart runs after the parts are released; if it fails, its error is returned in place of
  // the loop's code.
  if (restart)
    if (auto restarted = restart(); !restarted)
      return std::unexpected(restarted.error());
  // Otherwise the loop's own exit code is returned.
  return code;
}

} // namespace fw
