#include "src/updates/update_command_rows.h"

#include "src/updates/update_check.h"
#include "src/updates/update_install.h"

namespace zanto {

CommandRows update_command_rows() {
  return {
      {"update_check", Runs::AsTask,
       [](fw::Invocation& call) { return update_check(call.window, call.app()); }},
      {"update_install", Runs::AsTask,
       [](fw::Invocation& call) -> fw::Result<fw::Json> {
         auto installed = update_install(call.window, call.app());
         // The program is restarting as the new version; the page that asked goes with it.
         if (installed)
           call.responder.withhold();
         return installed;
       }},
  };
}

} // namespace zanto
