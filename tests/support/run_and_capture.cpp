/*
 * Runs a program with stdout and stderr piped back and collects both until it ends or the time
 * limit passes. It then reaps the child and reports an exit code only for a normal exit within the
 * limit. A shell variant and a single-quote helper help build such commands.
 */
#include "tests/support/run_and_capture.h"

#include "tests/support/child_process.h"

namespace zanto::test {

CapturedRun run_and_capture(const std::vector<std::string>& argv,
                            const std::map<std::string, std::string>& environment,
                            std::chrono::milliseconds timeout) {
  CapturedRun run;
  auto child = ChildProcess::spawn(
      argv, ChildOptions{.pipes = ChildPipes::StdoutAndStderr, .environment = environment});
  // When spawning fails there is no process to wait for, so exit_code stays -1 and the spawn error
  // is the only output.
  if (!child) {
    run.standard_error = child.error();
    return run;
  }
  ChildProcess::Output output;
  const auto finished = child->read_to_end(timeout, output);
  run.standard_output = std::move(output.standard_output);
  run.standard_error = std::move(output.standard_error);
  // On time-out the process group is killed so that the wait() below cannot block on a hung child.
  if (!finished) {
    child->kill_now();
  }
  const auto status = child->wait();
  // 128 + signal would read as an exit code; a killed or signalled run has none.
  if (finished && status && *status < 128) {
    run.exit_code = *status;
  }
  return run;
}

CapturedRun run_shell(const std::string& command) {
  // The redirection is appended after the command text, so it binds to the last simple command in
  // it.
  return run_and_capture({"/bin/sh", "-c", command + " 2>&1"});
}

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    // Each quote closes the word, adds an escaped quote and reopens the word, so it's becomes
    // 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

} // namespace zanto::test
