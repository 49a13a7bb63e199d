/*
 * Holds the setup hook and the second-launch handler. setup_app adds the updater plugin only when
 * the config carries its settings. It then records the credential-guards folder, grants the web
 * app its capability, creates both windows, registers the shortcut, builds the tray, and starts
 * update checks and deep-link routing. The first hard failure ends start-up. A second launch
 * passes its arguments to the deep-link plugin and brings the main window forward.
 */
#include "framework/plugins/deep_link/deep_link_plugin.h"
#include "framework/plugins/updater/updater_plugin.h"
#include "src/auth/credential_guards_dir.h"
#include "src/base/web_app_origin.h"
#include "src/deep_links/deep_link_routing.h"
#include "src/main_window/helpers.h"
#include "src/main_window/main_window.h"
#include "src/quick_ask/quick_ask_window.h"
#include "src/quick_ask/shortcut_registered.h"
#include "src/startup/app_main.h"
#include "src/startup/web_app_capability.h"
#include "src/tray/build_tray.h"
#include "src/updates/spawn_update_check.h"

namespace zanto {

fw::Result<> setup_app(fw::AppHandle app) {
  const bool self_update = app.context().config.plugin(fw::kUpdaterPluginName) != nullptr;
  if (self_update) {
    if (auto added = app.add_plugin(std::make_shared<fw::UpdaterPlugin>()); !added)
      return added;
  }
  auto local_data = app.directories().local_data;
  if (!local_data)
    return fw::fail("unknown path: the local application-data folder cannot be resolved");
  // The folder is set before the windows and tray are created, so anything they trigger finds it
  // set.
  set_credential_guards_dir(*local_data / "credential-guards");

  if (auto added = add_web_app_capability(app); !added)
    return added;
  if (auto created = create_main_window(app); !created)
    return created;
  if (auto created = create_quick_ask_window(app); !created)
    return created;
  // Without the shortcut the tray item still shows the bar, so start-up goes on.
  (void)app.manage(std::make_shared<ShortcutRegistered>(register_quick_ask_shortcut(app)));
  auto tray = build_tray(app);
  if (!tray)
    return std::unexpected(tray.error());
  app.manage(std::make_shared<TrayState>(std::move(*tray)));
  // Periodic checks run only when the updater plugin was added above.
  if (self_update)
    spawn_periodic_update_check(app);
  subscribe_to_deep_links(app);
  route_start_up_links(app);
  return {};
}

void on_second_instance(fw::AppHandle app, const std::vector<std::string>& args,
                        const std::string&) {
  if (auto* deep_link = app.plugin<fw::DeepLinkPlugin>())
    deep_link->handle_args(args);
  show_main_window(app);
}

} // namespace zanto
