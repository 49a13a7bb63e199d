/*
 * AppCore is the shared object behind every AppHandle and WindowHandle, and it routes the traffic
 * between pages, the platform and the program. Page calls pass the document grant check, then go
 * to a registered framework command and only then to the program's command handler. Window, menu
 * and tray events go to the subscribers first and then to the builder's hook. Page listeners are
 * kept per window and per document, and an event reaches a listener only while its document is the
 * window's current one. `release_parts` empties every registry, plug-ins first and shared state
 * last.
 */
#include "framework/core/private/app_core.h"

#include "framework/core/event_names.h"
#include "framework/core/local_origin.h"
#include "framework/os/termination_signals.h"

#include <future>

namespace fw {

// The authority and the document grants are built from the members `context` and `platform`, not
// from the parameters, which have already been moved from. The builtin commands are registered
// here, so they exist before any page call arrives.
AppCore::AppCore(std::unique_ptr<Platform> platform_, Context context_)
    : platform(std::move(platform_)), context(std::move(context_)),
      authority(context.manifests, context.permissions),
      document_grants_(platform->local_page_origin()) {
  register_event_commands();
  register_window_commands();
}

// The destructor body runs before any member is destroyed, so the run time stops while the
// platform and the registries its tasks may use still exist.
AppCore::~AppCore() {
  runtime.shutdown();
}

namespace {
// From the first termination signal to the process's end: the run time's deadline plus the
// rest of the teardown, with room to spare. Past it the signal ends the process unhandled.
constexpr std::chrono::milliseconds kTerminationLimit{15000};
} // namespace

// The signal handler only posts `quit(0)` to the loop, so the loop ends on its own thread. When
// the watch cannot start, `watch` is empty and no watch is kept.
void AppCore::watch_termination_signals() {
  auto watch = os::TerminationWatch::start(
      // The platform outlives the watch (declared after it), and a task posted after the loop
      // has ended is dropped.
      [this](int) { platform->post([this] { platform->quit(0); }); }, kTerminationLimit);
  if (watch)
    termination_watch_ = std::move(*watch);
}

// Only the first request is kept. Later calls are ignored until `take_restart` clears it.
void AppCore::request_restart(std::function<Result<>()> replace_process) {
  std::lock_guard lock(restart_mutex_);
  if (!restart_)
    restart_ = std::move(replace_process);
}

// Answers the stored request and leaves it empty, so a request is handed out at most once. The
// answer is an empty function when none was made.
std::function<Result<>()> AppCore::take_restart() {
  std::lock_guard lock(restart_mutex_);
  return std::exchange(restart_, {});
}

// Each registry is swapped out under its lock and destroyed after the lock is released. A
// destructor that calls back into a method taking the same mutex therefore does not deadlock.
void AppCore::release_parts() {
  std::vector<std::shared_ptr<Plugin>> plugged;
  {
    std::lock_guard lock(plugins_mutex);
    plugged.swap(plugins);
  }
  // Popping from the back destroys the plug-ins newest first, the reverse of registration.
  while (!plugged.empty())
    plugged.pop_back();
  window_created_observers->clear();
  window_event_observers->clear();
  menu_event_observers->clear();
  tray_event_observers->clear();
  exit_observers->clear();
  menu_event_hook = nullptr;
  window_event_hook = nullptr;
  command_handler = nullptr;
  std::map<std::string, TrayCallbacks> tray_callbacks;
  {
    std::lock_guard lock(tray_mutex);
    tray_callbacks.swap(trays);
  }
  tray_callbacks.clear();
  std::map<std::string, std::function<void(Invocation&)>, std::less<>> commands;
  {
    std::lock_guard lock(commands_mutex_);
    commands.swap(commands_);
  }
  commands.clear();
  std::map<ListenerId, std::pair<std::string, std::function<void(const Json&)>>> listeners;
  {
    std::lock_guard lock(native_mutex_);
    listeners.swap(native_listeners_);
  }
  listeners.clear();
  // Shared state goes last, after every plug-in, hook and command that might reach it through
  // `state()`.
  std::unordered_map<std::type_index, std::shared_ptr<void>> shared_state;
  {
    std::lock_guard lock(state_mutex);
    shared_state.swap(states);
  }
  shared_state.clear();
}

// On the main thread the task runs inline, because posting and then waiting there would deadlock.
// After a timeout the answer is false, but the posted task can still run later; it owns its
// captures.
bool AppCore::run_on_main_and_wait(std::function<void()> task) {
  if (on_main_thread()) {
    task();
    return true;
  }
  if (loop_state_.load() == LoopState::Ended)
    return false;
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  platform->post([done, task = std::move(task)] {
    task();
    done->set_value();
  });
  return finished.wait_for(kLoopAnswerTimeout) == std::future_status::ready;
}

// Never waits. A task posted after the loop has ended is dropped.
void AppCore::run_on_main(std::function<void()> fn) {
  if (on_main_thread())
    fn();
  else
    platform->post(std::move(fn));
}

// Registering an existing key replaces its handler.
void AppCore::register_command(const std::string& key, std::function<void(Invocation&)> handler) {
  std::lock_guard lock(commands_mutex_);
  commands_[key] = std::move(handler);
}

void AppCore::on_page_call(PageCall call) {
  dispatch(std::move(call));
}

// A rejected call never reaches any handler. A page URL that passes the check but is empty becomes
// an absent document URL.
void AppCore::dispatch(PageCall call) {
  Responder responder(std::move(call.settle));
  if (!document_grants_.allows(authority, call.window_label, call.document_id, call.page_url,
                               call.command)) {
    responder.reject("Command " + call.command + " not allowed by ACL");
    return;
  }

  std::optional<std::string> document_url;
  if (!call.page_url.empty())
    document_url = std::move(call.page_url);
  Invocation invocation{
      std::move(call.command), std::move(call.args),
      CallingWindow(AppHandle(shared_from_this()), call.window_label, std::move(document_url)),
      std::move(responder), call.document_id};

  // The handler is copied under the lock and called outside it, so a command may itself register
  // commands.
  std::function<void(Invocation&)> builtin;
  {
    std::lock_guard lock(commands_mutex_);
    if (auto it = commands_.find(invocation.command); it != commands_.end())
      builtin = it->second;
  }
  if (builtin) {
    builtin(invocation);
    return;
  }
  // A program handler that answers false counts as "not found", just as a missing handler does.
  if (!command_handler || !command_handler(invocation))
    invocation.responder.reject("Command " + invocation.command + " not found");
}

// A navigation drops this window's listeners from every other document. For example, when "main"
// commits document 7, listeners of "main" with document 5 go and those with document 7 stay.
void AppCore::on_document_committed(const std::string& label, std::uint64_t document_id,
                                    const std::string&) {
  current_documents_[label] = document_id;
  document_grants_.forget(label);
  std::erase_if(page_listeners_, [&](const auto& entry) {
    return entry.second.label == label && entry.second.document_id != document_id;
  });
}

// Subscribers run before the hook, and the cleanup on Destroyed runs after both, so both still see
// the window's records.
void AppCore::on_window_event(const std::string& label, WindowEvent& event) {
  for (const auto& observer : window_event_observers->snapshot())
    observer(WindowHandle(shared_from_this(), label), event);
  if (window_event_hook)
    window_event_hook(WindowHandle(shared_from_this(), label), event);
  if (event.kind == WindowEvent::Kind::Destroyed) {
    current_documents_.erase(label);
    document_grants_.forget(label);
    std::erase_if(page_listeners_, [&](const auto& entry) { return entry.second.label == label; });
  }
}

void AppCore::on_menu_event(const std::string& id) {
  for (const auto& observer : menu_event_observers->snapshot())
    observer(AppHandle(shared_from_this()), id);
  if (menu_event_hook)
    menu_event_hook(AppHandle(shared_from_this()), id);
}

// The tray's own callback runs first, then the subscribers. For an unknown tray id, only the
// subscribers run.
void AppCore::on_tray_menu_event(const std::string& tray_id, const std::string& item_id) {
  std::function<void(AppHandle, const std::string&)> handler;
  {
    std::lock_guard lock(tray_mutex);
    if (auto it = trays.find(tray_id); it != trays.end())
      handler = it->second.on_menu;
  }
  if (handler)
    handler(AppHandle(shared_from_this()), item_id);
  const TrayEvent event{tray_id, TrayEvent::Kind::MenuItem, item_id};
  for (const auto& observer : tray_event_observers->snapshot())
    observer(AppHandle(shared_from_this()), event);
}

void AppCore::on_tray_event(const std::string& tray_id, TrayEventKind kind) {
  std::function<void(AppHandle, TrayEventKind)> handler;
  {
    std::lock_guard lock(tray_mutex);
    if (auto it = trays.find(tray_id); it != trays.end())
      handler = it->second.on_event;
  }
  if (handler)
    handler(AppHandle(shared_from_this()), kind);
  // Any kind other than DoubleClick is reported as Click.
  const TrayEvent event{tray_id,
                        kind == TrayEventKind::DoubleClick ? TrayEvent::Kind::DoubleClick
                                                           : TrayEvent::Kind::Click,
                        {}};
  for (const auto& observer : tray_event_observers->snapshot())
    observer(AppHandle(shared_from_this()), event);
}

WeakAppHandle AppCore::application() const {
  return AppHandle(std::const_pointer_cast<AppCore>(shared_from_this())).weak();
}

AssetResponse AppCore::serve_asset(const std::string& path) {
  return fw::serve_asset(context.assets, path, context.config.content_security_policy);
}

// Only the emit commands use this check, so pages may listen to reserved names but never raise
// them.
Result<std::string> AppCore::page_event_name(const Invocation& call) const {
  auto event = read_string_arg(call, "event");
  if (!event)
    return event;
  if (!valid_event_name(*event))
    return fail("invalid event name");
  if (reserved_event_name(*event, reserved_event_prefixes))
    return fail("event `" + *event + "` is raised only by the application");
  return event;
}

void AppCore::register_event_commands() {
  // The listener is tied to the calling window and its document. Its id comes from
  // `next_listener_`.
  register_command("plugin:event|listen", [this](Invocation& call) {
    auto event = read_string_arg(call, "event");
    auto handler = read_u32_arg(call, "handler");
    if (!event)
      return call.responder.reject(event.error().message);
    if (!handler)
      return call.responder.reject(handler.error().message);
    if (!valid_event_name(*event))
      return call.responder.reject(
          "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    ListenerId id = next_listener_++;
    page_listeners_[id] = PageListener{call.window.label(), call.document_id, *event, *handler};
    call.responder.resolve(id);
  });
  // A listener is removed only by its own window. The call always resolves, even for an unknown
  // id.
  register_command("plugin:event|unlisten", [this](Invocation& call) {
    auto id = read_u32_arg(call, "eventId");
    if (!id)
      return call.responder.reject(id.error().message);
    auto it = page_listeners_.find(*id);
    if (it != page_listeners_.end() && it->second.label == call.window.label())
      page_listeners_.erase(it);
    call.responder.resolve(nullptr);
  });
  register_command("plugin:event|emit", [this](Invocation& call) {
    auto event = page_event_name(call);
    if (!event)
      return call.responder.reject(event.error().message);
    emit_app_wide(*event, call.args.value("payload", Json()));
    call.responder.resolve(nullptr);
  });
  // An unknown target is not an error: `emit_to` delivers nothing and the call still resolves.
  register_command("plugin:event|emit_to", [this](Invocation& call) {
    auto event = page_event_name(call);
    auto target = read_string_arg(call, "target");
    if (!event)
      return call.responder.reject(event.error().message);
    if (!target)
      return call.responder.reject(target.error().message);
    (void)emit_to(*target, *event, call.args.value("payload", Json()));
    call.responder.resolve(nullptr);
  });
}

// The name is checked on the calling thread, but delivery happens later on the main thread. The
// success answer therefore does not mean that anything was delivered.
Result<> AppCore::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  if (!valid_event_name(event))
    return fail("invalid event name");
  run_on_main([self = shared_from_this(), label, event, payload] {
    auto current = self->current_documents_.find(label);
    for (const auto& [id, listener] : self->page_listeners_) {
      if (listener.label != label || listener.event != event)
        continue;
      // Skips a listener whose window has no current document, or whose document is not the
      // current one.
      if (current == self->current_documents_.end() || current->second != listener.document_id)
        continue;
      Json message = {
          {"event", event}, {"id", id}, {"handler", listener.handler}, {"payload", payload}};
      self->platform->deliver_event(label, listener.document_id, message);
    }
  });
  return {};
}

// Native handlers are copied under the lock and run on the caller's thread without it. The windows
// are reached afterwards on the main thread, where an invalid name is silently dropped for each
// window.
void AppCore::emit_app_wide(const std::string& event, const Json& payload) {
  std::vector<std::function<void(const Json&)>> handlers;
  {
    std::lock_guard lock(native_mutex_);
    for (const auto& [id, entry] : native_listeners_)
      if (entry.first == event)
        handlers.push_back(entry.second);
  }
  for (auto& handler : handlers)
    handler(payload);
  run_on_main([self = shared_from_this(), event, payload] {
    for (const auto& label : self->platform->window_labels())
      (void)self->emit_to(label, event, payload);
  });
}

// Native ids come from a counter of their own, separate from page listener ids, so the two can
// coincide.
ListenerId AppCore::listen_native(const std::string& event,
                                  std::function<void(const Json&)> handler) {
  std::lock_guard lock(native_mutex_);
  ListenerId id = next_native_++;
  native_listeners_[id] = {event, std::move(handler)};
  return id;
}

// An unknown id changes nothing.
void AppCore::unlisten_native(ListenerId id) {
  std::lock_guard lock(native_mutex_);
  native_listeners_.erase(id);
}

} // namespace fw
