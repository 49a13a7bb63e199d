#pragma once

#include "src/base/command_row.h"

namespace zanto {

// The shell's own commands: notify, app_info, set_badge, open_external and
// open_notification_settings. set_badge reads the TrayState the setup step registered.
CommandRows shell_command_rows();

} // namespace zanto
