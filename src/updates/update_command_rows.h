#pragma once

#include "src/base/command_row.h"

namespace zanto {

// The updater's commands: update_check and update_install.
CommandRows update_command_rows();

} // namespace zanto
