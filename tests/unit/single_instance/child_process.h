#pragma once

// Runs a program with pipes on its standard input and output, for tests that need separate
// processes. Reads are bounded so that a broken program fails the test instead of hanging it.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fw::test {

class ChildProcess {
public:
  // `environment` entries replace or add to this process's environment; an empty value removes
  // the variable.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment,
               const std::string& working_directory = {});
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The next line of standard output, or nullopt at end of output or after `bound`.
  std::optional<std::string> read_line(std::chrono::milliseconds bound = std::chrono::seconds(20));
  void write_line(const std::string& line);
  void close_input();
  // Waits for the program to end; its exit status, or -signal when a signal ended it.
  int wait();
  void kill_now();
  pid_t pid() const { return pid_; }

private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffered_;
  std::optional<int> status_;
};

} // namespace fw::test
