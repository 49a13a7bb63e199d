#pragma once

#include "framework/core/app.h"

#include <string>

namespace zanto {

// The icon's handler: a left click (released) brings window "main" forward; every other kind
// of event is ignored. Main thread.
void on_tray_icon_event(fw::AppHandle app, fw::TrayEventKind kind);

// The tray menu's handler, by exact id, whether or not window "main" exists: "Quit Zanto" always
// ends the program with 0, and the items that bring "main" forward do nothing without it. Does
// nothing for the two information lines or an unknown id. Main thread.
void on_tray_menu_event(fw::AppHandle app, const std::string& id);

} // namespace zanto
