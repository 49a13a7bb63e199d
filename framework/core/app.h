#pragma once

#include "framework/core/context.h"
#include "framework/core/error.h"
#include "framework/core/invoke.h"
#include "framework/core/platform.h"
#include "framework/core/plugin.h"
#include "framework/core/runtime.h"

#include <functional>
#include <memory>
#include <string>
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
  Result<> set_position(PhysicalPosition position) const;
  Result<> set_inner_size(LogicalSize size) const;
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

// A cheap, copyable handle to the running application. Thread-safe unless a method says
// otherwise.
class AppHandle {
public:
  explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  // --- shared state, one object per type, found by type from any thread
  template <class T> bool manage(std::shared_ptr<T> value) const {
    return manage_erased(typeid(T), std::static_pointer_cast<void>(std::move(value)));
  }
  template <class T> T* try_state() const { return static_cast<T*>(find_state(typeid(T))); }
  // Aborts when absent: every state is registered before any caller can ask for it.
  template <class T> T& state() const { return *static_cast<T*>(require_state(typeid(T))); }

  const Context& context() const;
  Runtime& runtime() const;
  Platform& platform_unsafe() const; // main thread only
  // The origin under which the running backend serves the embedded pages.
  LocalPageOrigin local_page_origin() const;

  // --- windows
  Result<> create_window(WindowSpec spec) const;
  WindowHandle window(const std::string& label) const { return WindowHandle(core_, label); }
  std::vector<Monitor> monitors() const;
  std::optional<PhysicalPosition> cursor_position() const;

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
  Result<> notify(const std::string& title, const std::string& body) const;
  Result<> register_shortcut(const std::string& accelerator,
                             std::function<void(AppHandle, bool pressed)> handler) const;

  // --- lifetime
  // Ends the event loop; `App::run` returns `code`.
  void exit(int code) const;
  // Starts the program again with the same arguments and ends this process.
  [[noreturn]] void restart() const;

  const std::shared_ptr<AppCore>& core() const { return core_; }

private:
  bool manage_erased(std::type_index type, std::shared_ptr<void> value) const;
  void* find_state(std::type_index type) const;
  void* require_state(std::type_index type) const;
  const std::vector<std::shared_ptr<Plugin>>& plugins() const;

  std::shared_ptr<AppCore> core_;
};

using MenuHook = std::function<Result<Menu>(AppHandle)>;
using MenuEventHook = std::function<void(AppHandle, const std::string& id)>;
using WindowEventHook = std::function<void(const WindowHandle&, WindowEvent&)>;
using SetupHook = std::function<Result<>(AppHandle)>;

class App;

// Assembles the application: plug-ins, hooks and shared state, then `build`.
class Builder {
public:
  Builder();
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
  // Uses this platform instead of the linked backend's (tests).
  Builder& platform(std::unique_ptr<Platform> platform);

  // Creates the platform and its loop, installs the menu from the menu hook and initialises the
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
  std::unique_ptr<Platform> platform_;
};

class App {
public:
  AppHandle handle() const { return AppHandle(core_); }
  // Runs the event loop on the calling thread until `exit`; returns the exit code. The setup
  // hook runs once when the loop is ready; a setup error is fatal: its text goes to standard
  // error and the process ends with status 101.
  int run();

private:
  friend class Builder;
  explicit App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}
  std::shared_ptr<AppCore> core_;
  SetupHook setup_hook_;
};

} // namespace fw
