#pragma once

#include "framework/core/invoke.h"

namespace zanto {

// The program's command hook. Takes every name of the command table (answering argument errors
// itself) and leaves any other name to the framework.
bool invoke_handler(fw::Invocation& call);

} // namespace zanto
