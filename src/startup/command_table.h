#pragma once

#include "src/base/command_row.h"

namespace zanto {

// Every feature's command rows, joined once: the names the dispatcher takes.
const CommandRows& command_table();

} // namespace zanto
