#pragma once

#include "framework/core/app.h"
#include "framework/core/plugin.h"
#include "framework/plugins/window_state/window_state_file.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fw {

struct WindowStateOptions {
  // File name inside the application's roaming data folder.
  std::string filename = ".window-state.json";
  // Labels whose windows are neither saved nor restored.
  std::vector<std::string> denylist;
  // Parts of the state that are saved and restored (window_state::StateFlag bits).
  std::uint32_t flags = window_state::kAllStates;
};

// Remembers each window's size, position, maximised, visible, decorated and full-screen state
// per label: restores it when a window with that label is created and saves it when a window
// asks to close, is destroyed, or the application exits.
// Page commands: "plugin:window-state|filename", "plugin:window-state|restore_state"
// ({label, flags?}) and "plugin:window-state|save_window_state" ({flags?}).
//
// Thread contract: the observers and commands run on the main thread; `restore_state` and
// `save_window_state` may be called from any thread (they wait for the event loop, briefly).
class WindowStatePlugin final : public Plugin {
public:
  explicit WindowStatePlugin(WindowStateOptions options = {});

  std::string name() const override { return "window-state"; }
  [[nodiscard]] Result<> initialize(AppHandle& app) override;

  // Applies the saved state of `label` to its window now.
  [[nodiscard]] Result<> restore_state(const AppHandle& app, const std::string& label,
                                       std::uint32_t flags);
  // Records every open window's state and writes the file.
  [[nodiscard]] Result<> save_window_state(const AppHandle& app, std::uint32_t flags);
  // Empty until initialised, or when the platform names no roaming data folder.
  std::optional<std::filesystem::path> file() const;

private:
  bool denied(const std::string& label) const;
  // Main thread only.
  void capture(const WindowHandle& window, std::uint32_t flags);
  Result<> restore_now(const WindowHandle& window, std::uint32_t flags);
  Result<> write_file();
  void register_commands(AppHandle& app);

  WindowStateOptions options_;
  // The application owns this plug-in; the subscriptions end with it.
  std::vector<Subscription> subscriptions_;
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> file_;
  window_state::WindowRecords records_;
};

} // namespace fw
