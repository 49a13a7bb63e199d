#pragma once

#include "src/base/command_row.h"

namespace zanto {

// The settings' command: set_keep_in_background.
CommandRows settings_command_rows();

} // namespace zanto
