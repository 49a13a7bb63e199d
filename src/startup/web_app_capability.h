#pragma once

#include "framework/core/app.h"

namespace zanto {

// Grants the web application's pages in window "main" the program's commands. Adds nothing when
// the origin's host is "localhost" or "127.0.0.1".
[[nodiscard]] fw::Result<> add_web_app_capability(const fw::AppHandle& app);

} // namespace zanto
