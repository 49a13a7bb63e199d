#include "framework/core/app.h"

#include "framework/core/app_core.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace fw {

// ---------------------------------------------------------------- WindowHandle

namespace {

template <class F> auto window_call(const std::shared_ptr<AppCore>& core, F fn) {
  return core->on_main([core, fn = std::move(fn)] { return fn(*core->platform); });
}

} // namespace

AppHandle WindowHandle::app() const {
  return AppHandle(core_);
}

bool WindowHandle::exists() const {
  auto answer = window_call(
      core_, [label = label_](Platform& p) -> Result<bool> { return p.has_window(label); });
  return answer && *answer;
}

#define FW_WINDOW_OP(name, call)                                                                   \
  Result<> WindowHandle::name() const {                                                            \
    return window_call(core_, [label = label_](Platform& p) { return p.call(label); });            \
  }
FW_WINDOW_OP(show, show)
FW_WINDOW_OP(hide, hide)
FW_WINDOW_OP(set_focus, set_focus)
FW_WINDOW_OP(unminimize, unminimize)
FW_WINDOW_OP(destroy, destroy)
#undef FW_WINDOW_OP

Result<bool> WindowHandle::is_visible() const {
  return window_call(core_, [label = label_](Platform& p) { return p.is_visible(label); });
}
Result<bool> WindowHandle::is_minimized() const {
  return window_call(core_, [label = label_](Platform& p) { return p.is_minimized(label); });
}
Result<> WindowHandle::set_position(PhysicalPosition position) const {
  return window_call(
      core_, [label = label_, position](Platform& p) { return p.set_position(label, position); });
}
Result<> WindowHandle::set_inner_size(LogicalSize size) const {
  return window_call(core_,
                     [label = label_, size](Platform& p) { return p.set_inner_size(label, size); });
}
Result<PhysicalSize> WindowHandle::outer_size() const {
  return window_call(core_, [label = label_](Platform& p) { return p.outer_size(label); });
}
Result<double> WindowHandle::scale_factor() const {
  return window_call(core_, [label = label_](Platform& p) { return p.scale_factor(label); });
}
Result<std::string> WindowHandle::current_url() const {
  return window_call(core_, [label = label_](Platform& p) { return p.current_url(label); });
}
Result<> WindowHandle::navigate(const std::string& url) const {
  return window_call(core_, [label = label_, url](Platform& p) { return p.navigate(label, url); });
}
Result<> WindowHandle::eval(const std::string& script) const {
  return window_call(core_,
                     [label = label_, script](Platform& p) { return p.eval(label, script); });
}
Result<> WindowHandle::emit(const std::string& event, const Json& payload) const {
  return core_->emit_to(label_, event, payload);
}

// ---------------------------------------------------------------- AppHandle

bool AppHandle::manage_erased(std::type_index type, std::shared_ptr<void> value) const {
  std::lock_guard lock(core_->state_mutex);
  return core_->states.emplace(type, std::move(value)).second;
}

void* AppHandle::find_state(std::type_index type) const {
  std::lock_guard lock(core_->state_mutex);
  auto it = core_->states.find(type);
  return it == core_->states.end() ? nullptr : it->second.get();
}

void* AppHandle::require_state(std::type_index type) const {
  void* found = find_state(type);
  if (!found) {
    std::fprintf(stderr, "state of type %s requested but never registered\n", type.name());
    std::abort();
  }
  return found;
}

const std::vector<std::shared_ptr<Plugin>>& AppHandle::plugins() const {
  return core_->plugins;
}

const Context& AppHandle::context() const {
  return core_->context;
}
Runtime& AppHandle::runtime() const {
  return core_->runtime;
}
Platform& AppHandle::platform_unsafe() const {
  return *core_->platform;
}

LocalPageOrigin AppHandle::local_page_origin() const {
  return core_->platform->local_page_origin();
}

Result<> AppHandle::create_window(WindowSpec spec) const {
  return core_->on_main([core = core_, spec = std::move(spec)]() -> Result<> {
    if (core->platform->has_window(spec.label))
      return fail("a window with the label `" + spec.label + "` already exists");
    if (auto created = core->platform->create_window(spec); !created)
      return created;
    for (const auto& observer : core->window_created_observers)
      observer(WindowHandle(core, spec.label));
    return {};
  });
}

std::vector<Monitor> AppHandle::monitors() const {
  auto answer = core_->on_main(
      [core = core_]() -> Result<std::vector<Monitor>> { return core->platform->monitors(); });
  return answer ? *answer : std::vector<Monitor>{};
}

std::optional<PhysicalPosition> AppHandle::cursor_position() const {
  auto answer = core_->on_main([core = core_]() -> Result<std::optional<PhysicalPosition>> {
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
  return core_->authority.add_capability(capability);
}

Result<> AppHandle::set_menu_item_text(const std::string& id, const std::string& text) const {
  return core_->on_main(
      [core = core_, id, text] { return core->platform->set_menu_item_text(id, text); });
}
Result<> AppHandle::set_menu_item_enabled(const std::string& id, bool enabled) const {
  return core_->on_main(
      [core = core_, id, enabled] { return core->platform->set_menu_item_enabled(id, enabled); });
}

Result<> AppHandle::create_tray(TraySpec spec,
                                std::function<void(AppHandle, const std::string&)> on_menu,
                                std::function<void(AppHandle, TrayEventKind)> on_event) const {
  {
    std::lock_guard lock(core_->tray_mutex);
    core_->trays[spec.id] = AppCore::TrayCallbacks{std::move(on_menu), std::move(on_event)};
  }
  return core_->on_main(
      [core = core_, spec = std::move(spec)] { return core->platform->create_tray(spec); });
}
Result<> AppHandle::set_tray_tooltip(const std::string& tray_id, const std::string& tooltip) const {
  return core_->on_main([core = core_, tray_id, tooltip] {
    return core->platform->set_tray_tooltip(tray_id, tooltip);
  });
}
Result<> AppHandle::set_tray_menu(const std::string& tray_id, Menu menu) const {
  return core_->on_main([core = core_, tray_id, menu = std::move(menu)] {
    return core->platform->set_tray_menu(tray_id, menu);
  });
}

Result<> AppHandle::add_plugin(std::shared_ptr<Plugin> plugin) const {
  AppHandle self = *this;
  if (auto initialized = plugin->initialize(self); !initialized)
    return initialized;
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
Result<> AppHandle::notify(const std::string& title, const std::string& body) const {
  return core_->platform->notify(core_->context.config.product_name, title, body);
}

Result<> AppHandle::register_shortcut(const std::string& accelerator,
                                      std::function<void(AppHandle, bool)> handler) const {
  std::weak_ptr<AppCore> weak = core_;
  return core_->on_main([core = core_, accelerator, weak, handler = std::move(handler)] {
    return core->platform->register_shortcut(accelerator, [weak, handler](bool pressed) {
      if (auto alive = weak.lock())
        handler(AppHandle(alive), pressed);
    });
  });
}

void AppHandle::exit(int code) const {
  core_->run_on_main([core = core_, code] { core->platform->quit(code); });
}

void AppHandle::restart() const {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(cmdline, arg, '\0');)
    args.push_back(arg);
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  ::execv("/proc/self/exe", argv.data());
  std::fprintf(stderr, "could not restart the program\n");
  std::_Exit(1);
}

// ---------------------------------------------------------------- Builder and App

Builder::Builder() = default;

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
Builder& Builder::platform(std::unique_ptr<Platform> platform) {
  platform_ = std::move(platform);
  return *this;
}

Result<App> Builder::build(Context context) {
  auto platform = platform_ ? std::move(platform_) : create_platform();
  if (!platform)
    return fail("no platform backend is available");
  auto core = std::make_shared<AppCore>(std::move(platform), std::move(context));
  core->set_main_thread();
  if (auto ready = core->platform->init(*core); !ready)
    return std::unexpected(ready.error());

  for (auto& [type, value] : states_)
    core->states.emplace(type, std::move(value));
  core->menu_event_hook = std::move(menu_event_hook_);
  core->window_event_hook = std::move(window_event_hook_);
  core->command_handler = std::move(command_handler_);

  AppHandle handle(core);
  if (menu_hook_) {
    auto menu = menu_hook_(handle);
    if (!menu)
      return std::unexpected(menu.error());
    if (auto installed = core->platform->set_app_menu(*menu); !installed)
      return std::unexpected(installed.error());
  }
  for (auto& plugin : plugins_) {
    if (auto added = handle.add_plugin(plugin); !added)
      return std::unexpected(
          Error{"plugin " + plugin->name() + " failed to initialize: " + added.error().message});
  }
  App app(core);
  app.setup_hook_ = std::move(setup_hook_);
  return app;
}

int App::run() {
  auto core = core_;
  core->set_main_thread();
  core->set_loop_state(AppCore::LoopState::Running);
  int code = core->platform->run([core, setup = std::move(setup_hook_)] {
    if (!setup)
      return;
    if (auto done = setup(AppHandle(core)); !done) {
      // The framework's failure report: the program never gets to run without its setup.
      std::fprintf(stderr, "error while running application: %s\n", done.error().message.c_str());
      std::fflush(stderr);
      std::_Exit(101);
    }
  });
  for (const auto& observer : core->exit_observers)
    observer(AppHandle(core));
  core->set_loop_state(AppCore::LoopState::Ended);
  return code;
}

} // namespace fw
