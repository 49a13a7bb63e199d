/*
 * Lists the sign-in command rows. Each row pairs a command name with how it runs and a body. The
 * body looks up the app's registered AuthService or AuthOutbox on every call and passes it, along
 * with the calling window, to the matching command function.
 */
#include "src/auth/auth_command_rows.h"

#include "src/auth/auth_commands.h"

namespace zanto {

CommandRows auth_command_rows() {
  return {
      {"auth_begin_google", Runs::AsTask,
       [](fw::Invocation& call) {
         // The Google and Apple rows differ only in the provider they pass.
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
         // This row runs in place, while the other rows run as tasks.
         return auth_take_result(call.window, call.app().state<AuthOutbox>());
       }},
      {"auth_cancel", Runs::AsTask,
       [](fw::Invocation& call) {
         return auth_cancel(call.window, call.app(), call.app().state<auth::AuthService>());
       }},
      {"auth_sign_out", Runs::AsTask,
       [](fw::Invocation& call) {
         return auth_sign_out(call.window, call.app(), call.app().state<auth::AuthService>());
       }},
  };
}

} // namespace zanto
