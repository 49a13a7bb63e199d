#pragma once

// Window "quick-ask": a frameless, transparent bar above all other windows, toggled by the global
// shortcut and placed near the bottom of the monitor under the cursor.
//
// Thread contract: create_quick_ask_window and register_quick_ask_shortcut run on the main
// thread during setup. The window operations may be called from any thread (they go through the
// framework's window handles); errors of the window itself are dropped.

#include "framework/core/app.h"
#include "framework/core/local_origin.h"

#include <string>
#include <string_view>

namespace zanto {

inline constexpr std::string_view kQuickAskShortcut = "Alt+Shift+Space";
// Logical heights: at creation (and the least a resize sets), and the most a resize sets.
inline constexpr double kQuickAskMinHeight = 64;
inline constexpr double kQuickAskMaxHeight = 136;

// Builds window "quick-ask" hidden on its embedded page. Fails with the framework's
// window-building error as is.
[[nodiscard]] fw::Result<> create_quick_ask_window(const fw::AppHandle& app);

// Navigation handler: only the program's own local pages load.
[[nodiscard]] bool on_quick_ask_navigation(const fw::LocalPageOrigin& local,
                                           const std::string& url);

// Registers Alt+Shift+Space; false on any failure (the error is dropped).
[[nodiscard]] bool register_quick_ask_shortcut(const fw::AppHandle& app);

// A press toggles the bar; a release does nothing.
void on_quick_ask_shortcut(const fw::AppHandle& app, bool pressed);

// Hides a visible bar; shows a hidden one (also when its visibility cannot be read).
void toggle_quick_ask(const fw::AppHandle& app);
// Places the bar on the monitor under the cursor (it keeps its place when that cannot be told),
// shows it and gives it the keyboard focus.
void show_quick_ask(const fw::AppHandle& app);
void hide_quick_ask(const fw::AppHandle& app);

} // namespace zanto
