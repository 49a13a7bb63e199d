#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace zanto::test {

struct CapturedRun {
  int exit_code = -1; // -1: failed to start, killed after the time-out or ended by a signal
  std::string standard_output;
  std::string standard_error;
};

// Runs argv (argv[0] looked up on PATH when it has no slash) with this process's environment plus
// `environment` (an empty value removes the variable), captures its output and waits at most
// `timeout`; after it the program's process group is killed. A program that cannot start gives
// exit_code -1 and the reason in standard_error.
[[nodiscard]] CapturedRun
run_and_capture(const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& environment = {},
                std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Runs `command` through /bin/sh with its standard error joined to its standard output.
[[nodiscard]] CapturedRun run_shell(const std::string& command);

// Quotes `text` as one shell word.
[[nodiscard]] std::string shell_quote(const std::string& text);

} // namespace zanto::test
