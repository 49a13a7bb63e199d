/*
 * Builds the table of the shell's page commands. Each row pairs a command name with Runs::InPlace
 * and a handler that reads the command's named arguments from the invocation and passes them, with
 * the calling window and the application, to the matching function in shell_commands. set_badge
 * also takes TrayState from the application's state.
 */
#include "src/commands/shell_command_rows.h"

#include "src/commands/shell_commands.h"

namespace zanto {

CommandRows shell_command_rows() {
  return {
      {"notify", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         ZANTO_TRY(title, fw::read_string_arg(call, "title"));
         ZANTO_TRY(body, fw::read_string_arg(call, "body"));
         // The moved responder is the only route for notify's answer. The page gets its null or
         // its refusal from there, after the plug-in reports back.
         notify(call.window, call.app(), *title, *body, std::move(call.responder));
         return fw::Json(nullptr); // unused: notify has taken the responder
       }},
      {"app_info", Runs::InPlace,
       [](fw::Invocation& call) { return app_info(call.window, call.app()); }},
      {"set_badge", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         // The count is read as an unsigned 32-bit value, the type that set_badge and update_tray
         // take.
         ZANTO_TRY(count, fw::read_u32_arg(call, "count"));
         // *workspace is itself an optional, which matches set_badge's parameter, so a call
         // without a workspace reaches the tray as nullopt.
         ZANTO_TRY(workspace, fw::read_optional_string_arg(call, "workspace"));
         // Registered by the setup step before any page can call.
         return set_badge(call.window, call.app(), call.app().state<TrayState>(), *count,
                          *workspace);
       }},
      {"open_external", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         ZANTO_TRY(url, fw::read_string_arg(call, "url"));
         return open_external(call.window, call.app(), *url);
       }},
      {"open_notification_settings", Runs::InPlace,
       [](fw::Invocation& call) { return open_notification_settings(call.window, call.app()); }},
  };
}

} // namespace zanto
