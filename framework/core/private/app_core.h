#pragma once

// Only framework/core's own sources are built with FW_CORE_PRIVATE (framework/core/CMakeLists.txt),
// so including this from anywhere else is a build error.
#ifndef FW_CORE_PRIVATE
#error "framework/core/private/ is private to framework/core; use framework/core/app.h"
#endif

// The shared state behind AppHandle. Private to framework/core: plug-ins and the program use
// AppHandle (app.h), backends see only PlatformHost (platform.h).

#include "framework/core/app.h"
#include "framework/core/document_grants.h"
#include "framework/core/observer_list.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

namespace fw::os {
class TerminationWatch;
}

namespace fw {

// How long a call from another thread waits for the event loop to answer.
inline constexpr std::chrono::milliseconds kLoopAnswerTimeout{3000};

class AppCore : public PlatformHost, public std::enable_shared_from_this<AppCore> {
public:
  AppCore(std::unique_ptr<Platform> platform, Context context);
  ~AppCore() override;

  // --- PlatformHost (main thread)
  void on_page_call(PageCall call) override;
  void on_document_committed(const std::string& label, std::uint64_t document_id,
                             const std::string& url) override;
  void on_window_event(const std::string& label, WindowEvent& event) override;
  void on_menu_event(const std::string& id) override;
  void on_tray_menu_event(const std::string& tray_id, const std::string& item_id) override;
  void on_tray_event(const std::string& tray_id, TrayEventKind kind) override;
  AssetResponse serve_asset(const std::string& path) override;
  WeakAppHandle application() const override;

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  void set_main_thread() { main_thread_ = std::this_thread::get_id(); }

  // Runs `task` on the main thread and waits for it (kLoopAnswerTimeout at most from another
  // thread); false when the loop has ended or did not answer in time.
  bool run_on_main_and_wait(std::function<void()> task);

  // Posts `fn` to the main thread, or runs it now when already there.
  void run_on_main(std::function<void()> fn);

  enum class LoopState { NotStarted, Running, Ended };
  void set_loop_state(LoopState state) { loop_state_.store(state); }

  // --- the end (main thread unless said otherwise)
  // Catches the signals that ask the program to end and ends the loop with 0 on the first one
  // (framework/os/termination_signals.h). Without a watch (another application in this process
  // has it) the signals keep their default action.
  void watch_termination_signals();
  // Any thread. Keeps the restart that App::run performs once the application has ended.
  void request_restart(std::function<Result<>()> replace_process);
  std::function<Result<>()> take_restart();
  // Lets go of everything the application holds for the program, newest first: the plug-ins
  // (which join their own threads), then the subscriptions, hooks, commands and listeners (whose
  // callbacks may hold handles), then the shared state. Call once the run time has stopped.
  void release_parts();

  // --- events
  Result<> emit_to(const std::string& label, const std::string& event, const Json& payload);
  void emit_app_wide(const std::string& event, const Json& payload);
  ListenerId listen_native(const std::string& event, std::function<void(const Json&)> handler);
  void unlisten_native(ListenerId id);

  // --- commands
  void register_command(const std::string& key, std::function<void(Invocation&)> handler);

  std::unique_ptr<Platform> platform;
  Context context;
  Runtime runtime;
  acl::Authority authority;

  std::mutex state_mutex;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;
  std::mutex plugins_mutex;
  std::vector<std::shared_ptr<Plugin>> plugins;

  // The builder's hooks, set before the loop runs.
  MenuEventHook menu_event_hook;
  WindowEventHook window_event_hook;
  CommandHandler command_handler;
  // Event names that only the program raises (event_names.h), besides the framework's own.
  std::vector<std::string> reserved_event_prefixes;

  // Subscriptions (app.h), run on the main thread.
  std::shared_ptr<ObserverList<WindowCreatedHook>> window_created_observers =
      make_observer_list<WindowCreatedHook>();
  std::shared_ptr<ObserverList<WindowEventHook>> window_event_observers =
      make_observer_list<WindowEventHook>();
  std::shared_ptr<ObserverList<MenuEventHook>> menu_event_observers =
      make_observer_list<MenuEventHook>();
  std::shared_ptr<ObserverList<TrayEventHook>> tray_event_observers =
      make_observer_list<TrayEventHook>();
  std::shared_ptr<ObserverList<ExitHook>> exit_observers = make_observer_list<ExitHook>();

  std::mutex tray_mutex;
  struct TrayCallbacks {
    std::function<void(AppHandle, const std::string&)> on_menu;
    std::function<void(AppHandle, TrayEventKind)> on_event;
  };
  std::map<std::string, TrayCallbacks> trays;

private:
  void register_event_commands();
  // The "event" argument of a page's emit: refused when invalid or reserved.
  Result<std::string> page_event_name(const Invocation& call) const;
  void register_window_commands();
  void dispatch(PageCall call);

  std::thread::id main_thread_;
  std::atomic<LoopState> loop_state_{LoopState::NotStarted};

  std::mutex restart_mutex_;
  std::function<Result<>()> restart_;

  std::mutex commands_mutex_;
  std::map<std::string, std::function<void(Invocation&)>, std::less<>> commands_;

  // Page listeners: only the document that made the admitted listen request receives events,
  // and only while it is the one shown. Main thread only.
  struct PageListener {
    std::string label;
    std::uint64_t document_id;
    std::string event;
    std::uint64_t handler;
  };
  std::map<ListenerId, PageListener> page_listeners_;
  std::map<std::string, std::uint64_t> current_documents_;
  // Main thread only, like the page calls it checks. Declared after `platform`, which gives it
  // the local origin.
  DocumentGrants document_grants_;
  ListenerId next_listener_ = 1;

  std::mutex native_mutex_;
  std::map<ListenerId, std::pair<std::string, std::function<void(const Json&)>>> native_listeners_;
  ListenerId next_native_ = 1;

  // Declared last, so it goes first: its callback posts to the platform. It lives to the end of
  // the teardown, so a signal that came is still answered by the fallback if the end hangs.
  std::unique_ptr<os::TerminationWatch> termination_watch_;
};

} // namespace fw
