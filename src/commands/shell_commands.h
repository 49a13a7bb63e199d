#pragma once

// Commands that give the web application what a browser tab lacks: desktop notifications, a
// description of the shell, the tray's review count and workspace, links in the system browser
// and the system's notification settings.
// Each is for window "main" at the web-app origin only and answers the caller guard's refusal
// unchanged before doing anything.
//
// Thread contract: free functions, run in place on the dispatcher's thread; they touch no shared
// state of their own. `notify` answers later, from whichever thread the notification service's
// outcome arrives on.

#include "framework/core/app.h"
#include "src/tray/tray_state.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zanto {

// Shown texts are cut to these many Unicode scalar values.
inline constexpr std::size_t kNotificationTitleLimit = 120;
inline constexpr std::size_t kNotificationBodyLimit = 400;

// Answers through `responder`: null once the notification service has taken the notification,
// "Could not show notification" when it cannot or does not answer within a few seconds. Returns
// at once; the answer comes later, on any thread, so a frozen service never holds the caller.
void notify(const fw::CallingWindow& window, const fw::AppHandle& app, const std::string& title,
            const std::string& body, fw::Responder responder);

// {"version", "platform", "keepInBackground", "quickAskShortcut"}. Fails with
// "Settings unavailable".
[[nodiscard]] fw::Result<fw::Json> app_info(const fw::CallingWindow& window,
                                            const fw::AppHandle& app);

// Hands `count` and `workspace` to the tray (update_tray); answers null and reports no failure
// of its own.
[[nodiscard]] fw::Result<fw::Json> set_badge(const fw::CallingWindow& window,
                                             const fw::AppHandle& app, const TrayState& tray,
                                             std::uint32_t count,
                                             const std::optional<std::string>& workspace);

// Opens `url` as the URL parser writes it out. Fails with "Invalid link", "Only secure web links
// can be opened" or "Could not open browser".
[[nodiscard]] fw::Result<fw::Json> open_external(const fw::CallingWindow& window,
                                                 const fw::AppHandle& app, const std::string& url);

// Fails with "Could not open notification settings".
[[nodiscard]] fw::Result<fw::Json> open_notification_settings(const fw::CallingWindow& window,
                                                              const fw::AppHandle& app);

} // namespace zanto
