#pragma once

#include "framework/core/context.h"
#include "framework/core/error.h"

namespace zanto {

// Builds the application context on a thread with an 8 MiB stack and waits for it. A failure
// (the thread cannot be created, the build fails on its thread) is fatal to start-up; its
// message is the line for standard error.
[[nodiscard]] fw::Result<fw::Context> build_context_on_own_thread();

} // namespace zanto
