#pragma once

// Running another program to completion, as a desktop-integration step does ("xdg-mime").
// Thread contract: safe from any thread; blocks until the program ends (no time-out: run only
// programs that end by themselves).

#include <expected>
#include <string>
#include <vector>

namespace fw::os {

// Runs argv (argv[0] looked up on PATH when it has no slash) with this process's environment
// and waits for it. Fails with the program's name and the reason unless it exits with status 0.
[[nodiscard]] std::expected<void, std::string> run_program(const std::vector<std::string>& argv);

} // namespace fw::os
