#include "src/commands/command_table.h"

#include "framework/core/app.h"
#include "src/commands/probe.h"
#include "src/commands/settings.h"

namespace zanto {

const std::vector<CommandRow>& command_table() {
  static const std::vector<CommandRow> table = {
      {"set_keep_in_background", Runs::InPlace,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         ZANTO_TRY(enabled, fw::read_bool_arg(call, "enabled"));
         return set_keep_in_background(call.window, call.app(), *enabled);
       }},
      {"probe_web_app", Runs::AsTask, probe_web_app},
  };
  return table;
}

} // namespace zanto
