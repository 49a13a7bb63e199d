#pragma once

#include <string>

namespace fw::testing {

struct ProcessOutput {
  int exit_code = -1;
  // Standard output and standard error together.
  std::string text;
};

// Runs `command` through /bin/sh and waits for it.
ProcessOutput run_shell(const std::string& command);

// Quotes `text` as one shell word.
std::string shell_quote(const std::string& text);

} // namespace fw::testing
