/*
 * Builds the dispatch table for Quick Ask's four commands, each run in place. Each row reads its
 * argument where there is one, fetches the registered QuickAskOutbox where needed, and forwards to
 * the matching function in quick_ask_commands.
 */
#include "src/quick_ask/quick_ask_command_rows.h"

#include "src/quick_ask/quick_ask_commands.h"

namespace zanto {

CommandRows quick_ask_command_rows() {
  return {
      {"quick_ask_take", Runs::InPlace,
       [](fw::Invocation& call) {
         // take is handed only the outbox, not the app handle, since it touches no window.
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
  };
}

} // namespace zanto
