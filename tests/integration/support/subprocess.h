#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace zanto::testing {

struct ProcessOutcome {
  int exit_code = -1; // -1: killed after the time-out or by a signal
  std::string standard_error;
};

// Runs `program` with `args`, the test's environment plus `env` (an empty value removes the
// variable), and waits at most `timeout`.
ProcessOutcome run_process(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env = {},
                           std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace zanto::testing
