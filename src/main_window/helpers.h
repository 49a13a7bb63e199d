#pragma once

#include "framework/core/app.h"

#include <string>

namespace zanto {

// Shows window "main", restores it when minimized and focuses it; errors are dropped.
void show_main_window(const fw::AppHandle& app);

// Shows window "main", then sends "zanto:command" with {"command": name} to window "main"; errors
// are dropped.
void emit_command(const fw::AppHandle& app, const std::string& name);

} // namespace zanto
