#pragma once

#include "src/base/command_row.h"

namespace zanto {

// The loader page's command: probe_web_app.
CommandRows loader_command_rows();

} // namespace zanto
