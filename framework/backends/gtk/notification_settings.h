#pragma once

#include "framework/core/error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::gtk {

// The command line that opens the notification settings of the desktop named by
// `current_desktop` (XDG_CURRENT_DESKTOP: names separated by ':'), or none for a desktop whose
// settings panel is not known. Pure; any thread.
[[nodiscard]] std::optional<std::vector<std::string>>
notification_settings_command(std::string_view current_desktop);

// Starts that command for the session's desktop, found on PATH, without a shell and without
// waiting for it to end. Any thread; returns once the program has started or failed to.
[[nodiscard]] Result<> open_desktop_notification_settings();

} // namespace fw::gtk
