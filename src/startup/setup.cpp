#include "framework/plugins/deep_link/deep_link_plugin.h"
#include "src/commands/web_app_origin.h"
#include "src/deep_links/deep_link_routing.h"
#include "src/startup/web_app_capability.h"
#include "src/startup/app_main.h"
#include "src/startup/credential_guards_dir.h"
#include "src/main_window/main_window.h"
#include "src/main_window/helpers.h"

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
