#pragma once

#include "framework/core/error.h"

#include <chrono>
#include <string>

namespace fw::gtk {

// Shows a freedesktop notification through libnotify. Any thread. The D-Bus call runs on a
// helper thread and is waited for at most `limit`: with no notification service the bus answers
// at once with an error, but a service that is being started can take the bus's own time-out
// (about 25 s), which no caller should wait for.
[[nodiscard]] Result<> show_notification(const std::string& app_name, const std::string& title,
                                         const std::string& body,
                                         std::chrono::milliseconds limit = std::chrono::seconds(5));

} // namespace fw::gtk
