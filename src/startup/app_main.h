#pragma once

#include "framework/core/app.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zanto {

// Assembles the application on the backend `main` chose, builds the context on its own thread,
// builds the application and runs the event loop. Answers the loop's exit code, the fatal
// start-up error whose message is the whole line for standard error, or ErrorKind::Ended when a
// later launch handed over to the running one.
[[nodiscard]] fw::Result<int> run(std::unique_ptr<fw::Platform> platform);

// The process's exit status for what `run` answered: the loop's code; an Ended error's status
// (its line, if any, written to standard error); else 101 after writing the fatal error's line. Each `main` returns it; nothing else ends the process.
int exit_status(const fw::Result<int>& outcome);

// The setup hook: runs once on the main thread when the loop is ready, before any window exists.
[[nodiscard]] fw::Result<> setup_app(fw::AppHandle app);

// A second launch of the program handed over its arguments.
void on_second_instance(fw::AppHandle app, const std::vector<std::string>& args,
                        const std::string& cwd);

// The "credential-guards" folder inside the local application-data folder; empty until the
// setup step sets it, unchanged afterwards. Any thread may read it once set.
const std::filesystem::path& credential_guards_dir();

} // namespace zanto
