/*
 * Registers the settings command, run in place: it reads the boolean argument "enabled" and passes
 * it, with the calling window, to set_keep_in_background.
 */
#include "src/settings/settings_command_rows.h"

#include "src/settings/settings.h"

namespace zanto {

CommandRows settings_command_rows() {
  return {
      {"set_keep_in_background", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         ZANTO_TRY(enabled, fw::read_bool_arg(call, "enabled"));
         return set_keep_in_background(call.window, call.app(), *enabled);
       }},
  };
}

} // namespace zanto
