#include "src/commands/command_table.h"

#include "framework/core/app.h"
#include "src/auth/auth_commands.h"
#include "src/loader/probe.h"
#include "src/settings/settings.h"
#include "src/commands/shell_commands.h"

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
      {"auth_begin_google", Runs::InPlace,
       [](fw::Invocation& call) {
         return auth_begin(call.window, call.app(), call.app().state<auth::AuthService>(),
                           auth::SignInProvider::Google);
       }},
      {"auth_begin_apple", Runs::InPlace,
       [](fw::Invocation& call) {
         return auth_begin(call.window, call.app(), call.app().state<auth::AuthService>(),
                           auth::SignInProvider::Apple);
       }},
      {"auth_take_result", Runs::InPlace,
       [](fw::Invocation& call) {
         return auth_take_result(call.window, call.app().state<AuthOutbox>());
       }},
      {"auth_cancel", Runs::InPlace,
       [](fw::Invocation& call) {
         return auth_cancel(call.window, call.app(), call.app().state<auth::AuthService>());
       }},
      {"auth_sign_out", Runs::InPlace,
       [](fw::Invocation& call) {
         return auth_sign_out(call.window, call.app(), call.app().state<auth::AuthService>());
       }},
  };
  return table;
}

} // namespace zanto
