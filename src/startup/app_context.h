#pragma once

#include "framework/core/context.h"

namespace zanto {

// The compiled-in configuration, package information and permission tables, with the embedded
// pages. Pure: no input or output. Fails only when the compiled-in permission tables do not
// resolve (a broken build); the message is the line for standard error.
[[nodiscard]] fw::Result<fw::Context> build_app_context(fw::AssetSet assets);

// Body of the context thread.
[[nodiscard]] fw::Result<fw::Context> context_thread_main(fw::AssetSet assets);

// The embedded pages of the shell folder, generated at build time.
fw::AssetSet embedded_shell_assets();

} // namespace zanto
