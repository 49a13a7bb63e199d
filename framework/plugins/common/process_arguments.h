#pragma once

// The command line and working directory of the running process, read without needing argv from
// main(), so plug-ins can see them without any change to the application builder.
// Thread contract: safe from any thread.

#include "framework/core/error.h"

#include <string>
#include <vector>

namespace fw::process {

// Every argument of this process, argv[0] included, as the kernel recorded them at exec
// (/proc/self/cmdline).
[[nodiscard]] Result<std::vector<std::string>> own_arguments();

// The working directory, or an empty string when it cannot be read (e.g. it was removed).
[[nodiscard]] std::string working_directory();

} // namespace fw::process
