/*
 * Implements the shell's page commands. Each one first runs ensure_trusted_caller and hands back
 * its error unchanged, then reaches a plug-in, the settings file or the tray. notify answers
 * through a responder, not through its return value. The other commands return null, or a JSON
 * object in app_info's case. Failures after the guard carry fixed messages from fw::fail.
 */
#include "src/commands/shell_commands.h"

#include "framework/plugins/services/service_plugins.h"
#include "framework/url/url.h"
#include "src/base/build_config.h"
#include "src/base/caller_guards.h"
#include "src/base/scalar_cut.h"
#include "src/base/web_app_origin.h"
#include "src/main_window/navigation_policy.h"
#include "src/quick_ask/quick_ask_window.h"
#include "src/quick_ask/shortcut_registered.h"
#include "src/settings/settings.h"
#include "src/tray/update_tray.h"

namespace zanto {

void notify(const fw::CallingWindow& window, const fw::AppHandle& app, const std::string& title,
            const std::string& body, fw::Responder responder) {
  constexpr std::string_view kCouldNotShow = "Could not show notification";
  // The guard's message goes to the responder, because notify has no return value to carry a
  // refusal.
  if (auto trusted = ensure_trusted_caller(window); !trusted) {
    responder.reject(trusted.error().message);
    return;
  }
  auto* plugin = app.plugin<fw::NotificationPlugin>();
  if (!plugin) {
    responder.reject(kCouldNotShow);
    return;
  }
  // The platform's callback must be copyable; the responder is not.
  auto answer = std::make_shared<fw::Responder>(std::move(responder));
  // The plug-in gets title and body already cut to 120 and 400 Unicode scalar values. A body of
  // 500 values arrives as its first 400.
  plugin->show(app, first_scalar_values(title, kNotificationTitleLimit),
               first_scalar_values(body, kNotificationBodyLimit), [answer](fw::Result<> shown) {
                 // The lambda shares ownership of the responder, so the responder outlives
                 // notify's return until the plug-in reports an outcome.
                 if (shown)
                   answer->resolve(fw::Json(nullptr));
                 else
                   answer->reject(kCouldNotShow);
               });
}

fw::Result<fw::Json> app_info(const fw::CallingWindow& window, const fw::AppHandle& app) {
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  const std::string version = fw::to_string(app.context().package.version);
  auto dir = settings_dir(app);
  if (!dir)
    return std::unexpected(dir.error());
  // A missing or unreadable settings file gives the default, not a failure. Only a missing roaming
  // folder makes app_info fail.
  const bool keep_in_background = load_settings(*dir);
  // Registered by the setup step; until then no shortcut is known.
  const auto shortcut = app.try_state<ShortcutRegistered>();
  fw::Json info = fw::Json::object();
  info["version"] = version;
  info["platform"] = std::string(build_config::kPlatformName);
  info["keepInBackground"] = keep_in_background;
  // This stays null until the setup step has stored ShortcutRegistered, and also when that
  // registration did not succeed.
  info["quickAskShortcut"] = shortcut && shortcut->registered
                                 ? fw::Json(std::string(kQuickAskShortcut))
                                 : fw::Json(nullptr);
  return info;
}

// The application handle is unused here; the tray state arrives as an argument of its own.
fw::Result<fw::Json> set_badge(const fw::CallingWindow& window, const fw::AppHandle&,
                               const TrayState& tray, std::uint32_t count,
                               const std::optional<std::string>& workspace) {
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  update_tray(tray, count, workspace);
  return fw::Json(nullptr);
}

fw::Result<fw::Json> open_external(const fw::CallingWindow& window, const fw::AppHandle& app,
                                   const std::string& url) {
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  auto parsed = fw::url::parse(url);
  if (!parsed)
    return fw::fail("Invalid link");
  if (!is_openable_external_url(*parsed, app_origin()))
    return fw::fail("Only secure web links can be opened");
  // The parser's text, not the caller's: what is opened is exactly what was checked.
  auto* opener = app.plugin<fw::OpenerPlugin>();
  // A missing opener plug-in and a refused open both end with the same message.
  if (!opener || !opener->open_url(app, parsed->href()))
    return fw::fail("Could not open browser");
  return fw::Json(nullptr);
}

fw::Result<fw::Json> open_notification_settings(const fw::CallingWindow& window,
                                                const fw::AppHandle& app) {
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  auto* opener = app.plugin<fw::OpenerPlugin>();
  if (!opener || !opener->open_notification_settings(app))
    return fw::fail("Could not open notification settings");
  return fw::Json(nullptr);
}

} // namespace zanto
