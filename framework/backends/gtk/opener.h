#pragma once

#include "framework/backends/gtk/main_loop.h"
#include "framework/core/error.h"

#include <chrono>
#include <memory>
#include <string>

namespace fw::gtk {

// Opens a URL with the desktop's default handler (GIO): an absolute URL as the URL Standard
// parses it, handed over exactly as it serialises. Any thread. On the main thread the
// launch is synchronous (it spawns the handler and returns); elsewhere it is posted to the main
// loop and its outcome waited for at most `limit`.
[[nodiscard]] Result<>
open_with_default_handler(const std::string& text, const std::shared_ptr<TaskQueue>& queue,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace fw::gtk
