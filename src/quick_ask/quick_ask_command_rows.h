#pragma once

#include "src/base/command_row.h"

namespace zanto {

// Quick Ask's commands: quick_ask_take, quick_ask_hide, quick_ask_resize and quick_ask_submit.
// take and submit read the QuickAskOutbox the setup step registered.
CommandRows quick_ask_command_rows();

} // namespace zanto
