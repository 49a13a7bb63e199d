/*
 * Runs a shell command through popen, collecting its output until end of stream, and quotes text
 * as one word for such commands.
 */
#include "process_output.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace fw::testing {

ProcessOutput run_shell(const std::string& command) {
  ProcessOutput output;
  // Appending 2>&1 sends standard error into the same pipe, so text holds both streams.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  // If the shell cannot be started, exit_code stays -1 and text stays empty.
  if (pipe == nullptr)
    return output;
  std::array<char, 4096> buffer{};
  std::size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.text.append(buffer.data(), read);
  const int status = pclose(pipe);
  // A command ended by a signal reports -1 instead of an exit status.
  output.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    // A single quote cannot appear inside single quotes, so it closes the quote, adds an escaped
    // quote and reopens: it's becomes 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

} // namespace fw::testing
