/*
 * setup_app resolves the local data folder and points credential guards at its "credential-guards"
 * subfolder. It then adds the web-app capability and creates window "main", returning the first
 * failure unchanged. on_second_instance passes a second launch's arguments to the deep-link plugin
 * when one is registered, then brings window "main" forward.
 */
#include "framework/plugins/deep_link/deep_link_plugin.h"
#include "src/config/origin.h"
#include "src/lib/app_main.h"
#include "src/lib/credential_guards_dir.h"
#include "src/lib/main_window.h"
#include "src/tray/main_window_helpers.h"

namespace zanto {

fw::Result<> setup_app(fw::AppHandle app) {
  auto local_data = app.directories().local_data;
  if (!local_data)
    return fw::fail("unknown path: the local application-data folder cannot be resolved");
  set_credential_guards_dir(*local_data / "credential-guards");

  if (auto added = add_web_app_capability(app); !added)
    return added;
  if (auto created = create_main_window(app); !created)
    return created;
  return {};
}

void on_second_instance(fw::AppHandle app, const std::vector<std::string>& args,
                        const std::string&) {
  // Null when DeepLinkPlugin is not registered; the window is shown either way.
  if (auto* deep_link = app.plugin<fw::DeepLinkPlugin>())
    deep_link->handle_args(args);
  show_main_window(app);
}

} // namespace zanto
