#include "src/commands/command_table.h"

#include "framework/core/app.h"
#include "src/loader/probe.h"
#include "src/settings/settings.h"
#include "src/commands/shell_commands.h"
#include "src/updates/update_check.h"
#include "src/updates/update_install.h"

namespace zanto {

const std::vector<CommandRow>& command_table() {
  static const std::vector<CommandRow> table = {
      {"notify", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         ZANTO_TRY(title, fw::read_string_arg(call, "title"));
         ZANTO_TRY(body, fw::read_string_arg(call, "body"));
         return notify(call.window, call.app(), *title, *body);
       }},
      {"app_info", Runs::InPlace,
       [](fw::Invocation& call) { return app_info(call.window, call.app()); }},
      {"open_external", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         ZANTO_TRY(url, fw::read_string_arg(call, "url"));
         return open_external(call.window, call.app(), *url);
       }},
      {"open_notification_settings", Runs::InPlace,
       [](fw::Invocation& call) { return open_notification_settings(call.window, call.app()); }},
      {"set_keep_in_background", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         ZANTO_TRY(enabled, fw::read_bool_arg(call, "enabled"));
         return set_keep_in_background(call.window, call.app(), *enabled);
       }},
      {"probe_web_app", Runs::AsTask, probe_web_app},
      {"update_check", Runs::AsTask,
       [](fw::Invocation& call) { return update_check(call.window, call.app()); }},
      {"update_install", Runs::AsTask,
       [](fw::Invocation& call) { return update_install(call.window, call.app()); }},
  };
  return table;
}

} // namespace zanto
