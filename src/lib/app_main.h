#pragma once

#include "framework/core/app.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zanto {

// The program's main function on the backend `main` chose: runs `run` and nothing else.
[[noreturn]] void app_main(std::unique_ptr<fw::Platform> platform);

// Assembles the application, builds the context on its own thread, builds the application and
// runs the event loop. Ends the process; never returns.
[[noreturn]] void run(std::unique_ptr<fw::Platform> platform);

// `run` without the final process exit: answers the event loop's exit code. Fatal start-up
// failures still end the process with status 101.
int run_until_exit(std::unique_ptr<fw::Platform> platform);

// The setup hook: runs once on the main thread when the loop is ready, before any window exists.
[[nodiscard]] fw::Result<> setup_app(fw::AppHandle app);

// A second launch of the program handed over its arguments.
void on_second_instance(fw::AppHandle app, const std::vector<std::string>& args,
                        const std::string& cwd);

// The "credential-guards" folder inside the local application-data folder; empty until the
// setup step sets it, unchanged afterwards. Any thread may read it once set.
const std::filesystem::path& credential_guards_dir();

} // namespace zanto
