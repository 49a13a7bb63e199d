#pragma once

#include "framework/core/app.h"

#include <string>

namespace zanto {

// Acts on an activated item of the menu bar. Does nothing at all while window "main" does not
// exist, and for ids it does not know (the framework's own items, the tray's). Every failure of
// an action is dropped. Main thread.
void on_app_menu_event(const fw::AppHandle& app, const std::string& id);

// Sends "zanto:command" with {"command": name} to window "main" without showing or focusing it;
// errors are dropped. Any thread.
void emit_command_event(const fw::AppHandle& app, const std::string& name);

} // namespace zanto
