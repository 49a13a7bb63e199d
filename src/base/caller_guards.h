#pragma once

#include "framework/core/error.h"
#include "framework/core/invoke.h"

namespace zanto {

// Both guards judge the document that sent the call (CallingWindow::document_url), not what the
// window shows by the time the guard runs, and wait for nothing: any thread.

// Admits only window "main" showing the web application's origin.
// Fails with "Window unavailable" or "Native commands are available only to Zanto".
[[nodiscard]] fw::Result<> ensure_trusted_caller(const fw::CallingWindow& window);

// Admits only window "quick-ask" showing a local page. Fails with "Window unavailable" or
// "Not allowed".
[[nodiscard]] fw::Result<> ensure_quick_ask_caller(const fw::CallingWindow& window);

} // namespace zanto
