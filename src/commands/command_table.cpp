/*
 * Builds, once, the table of commands the pages can call. Each row pairs a name with where it runs
 * and a body that reads the arguments and hands the window and app to the feature function. The
 * function-local static is initialised on first use, which C++ makes thread-safe, and it lives
 * until the program exits, so the returned reference stays valid for every caller.
 */
#include "src/commands/command_table.h"

#include "framework/core/app.h"
#include "src/auth/auth_commands.h"
#include "src/loader/probe.h"
#include "src/settings/settings.h"
#include "src/commands/shell_commands.h"
#include "src/quick_ask/quick_ask_commands.h"
#include "src/updates/update_check.h"
#include "src/updates/update_install.h"

namespace zanto {

const std::vector<CommandRow>& command_table() {
  static const std::vector<CommandRow> table = {
      {"notify", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         // ZANTO_TRY returns on the first argument that fails to read, so a missing title answers
         // the page before body is ever read.
         ZANTO_TRY(title, fw::read_string_arg(call, "title"));
         ZANTO_TRY(body, fw::read_string_arg(call, "body"));
         notify(call.window, call.app(), *title, *body, std::move(call.responder));
         return fw::Json(nullptr); // unused: notify has taken the responder
       }},
      {"app_info", Runs::InPlace,
       [](fw::Invocation& call) { return app_info(call.window, call.app()); }},
      {"set_badge", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         // count must read as an unsigned 32-bit value; workspace may be absent and is passed on
         // as an optional.
         ZANTO_TRY(count, fw::read_u32_arg(call, "count"));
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
      {"set_keep_in_background", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         ZANTO_TRY(enabled, fw::read_bool_arg(call, "enabled"));
         return set_keep_in_background(call.window, call.app(), *enabled);
       }},
      {"probe_web_app", Runs::AsTask, probe_web_app},
      {"auth_begin_google", Runs::AsTask,
       [](fw::Invocation& call) {
         // Google and Apple share auth_begin and differ only in the provider. They run AsTask
         // because beginning a sign-in may wait, and an InPlace body must not.
         return auth_begin(call.window, call.app(), call.app().state<auth::AuthService>(),
                           auth::SignInProvider::Google);
       }},
      {"auth_begin_apple", Runs::AsTask,
       [](fw::Invocation& call) {
         return auth_begin(call.window, call.app(), call.app().state<auth::AuthService>(),
                           auth::SignInProvider::Apple);
       }},
      {"auth_take_result", Runs::InPlace,
       [](fw::Invocation& call) {
         // Runs InPlace, unlike the auth rows around it, so it must not wait; it only reads
         // AuthOutbox.
         return auth_take_result(call.window, call.app().state<AuthOutbox>());
       }},
      {"auth_cancel", Runs::AsTask,
       [](fw::Invocation& call) {
         // Cancel and sign-out run AsTask like auth_begin, so they never hold the main thread
         // while they wait.
         return auth_cancel(call.window, call.app(), call.app().state<auth::AuthService>());
       }},
      {"auth_sign_out", Runs::AsTask,
       [](fw::Invocation& call) {
         return auth_sign_out(call.window, call.app(), call.app().state<auth::AuthService>());
       }},
      {"quick_ask_take", Runs::InPlace,
       [](fw::Invocation& call) {
         // quick_ask_take and quick_ask_submit reach the same QuickAskOutbox in the app state, so
         // the submitted text is what a later take reads.
         return quick_ask_take(call.window, call.app().state<QuickAskOutbox>());
       }},
      {"quick_ask_hide", Runs::InPlace,
       [](fw::Invocation& call) { return quick_ask_hide(call.window, call.app()); }},
      {"quick_ask_resize", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         ZANTO_TRY(height, fw::read_number_arg(call, "height"));
         return quick_ask_resize(call.window, call.app(), *height);
       }},
      {"quick_ask_submit", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         ZANTO_TRY(text, fw::read_string_arg(call, "text"));
         return quick_ask_submit(call.window, call.app(), call.app().state<QuickAskOutbox>(),
                                 *text);
       }},
      {"update_check", Runs::AsTask,
       [](fw::Invocation& call) { return update_check(call.window, call.app()); }},
      {"update_install", Runs::AsTask,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         // The install's result decides whether the page gets an answer at all.
         auto installed = update_install(call.window, call.app());
         // The program is restarting as the new version; the page that asked goes with it.
         if (installed)
           call.responder.withhold();
         // A failure still answers the page through the normal path; only a success has its answer
         // withheld.
         return installed;
       }},
  };
  // Every call returns the same vector, built once and never changed afterwards.
  return table;
}

} // namespace zanto
