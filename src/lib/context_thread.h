#pragma once

#include "framework/core/context.h"

namespace zanto {

// Builds the application context on a thread with an 8 MiB stack and waits for it. Fatal
// failures (the thread cannot be created, the build fails on its thread) end the process with
// status 101 and a line on standard error.
fw::Context build_context_on_own_thread();

} // namespace zanto
