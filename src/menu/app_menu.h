#pragma once

#include "framework/core/app.h"

namespace zanto {

// The menu bar: "Zanto", "File", "Edit", "View", "Go", "Window" and "Help", every item enabled.
// Built once, while the application is built.
[[nodiscard]] fw::Result<fw::Menu> build_app_menu(const fw::AppHandle& app);

} // namespace zanto
