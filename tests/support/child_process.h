#pragma once

#include <chrono>
#include <expected>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zanto::test {

// Which of the child's standard streams are pipes to this process. A child with a stdin pipe sees
// end-of-file when this process dies, which lets helpers such as http_fixture.mjs exit on their
// own. StdoutAndStderr leaves stdin inherited.
enum class ChildPipes { Inherit, StdinAndStdout, StdoutAndStderr };

struct ChildOptions {
  ChildPipes pipes = ChildPipes::StdinAndStdout;
  // Replaces or adds to this process's environment; an empty value removes the variable.
  std::map<std::string, std::string> environment = {};
  // Empty: this process's working directory.
  std::string working_directory = {};
};

// A child process started with posix_spawnp in a process group of its own. The destructor ends
// the whole group (SIGTERM, then SIGKILL for whatever is left) and reaps the child, so no process
// it started outlives the test.
// Thread contract: one owner at a time; not safe for concurrent use.
class ChildProcess {
public:
  // argv[0] is looked up on PATH when it has no slash.
  [[nodiscard]] static std::expected<ChildProcess, std::string>
  spawn(const std::vector<std::string>& argv, const ChildOptions& options);
  [[nodiscard]] static std::expected<ChildProcess, std::string>
  spawn(const std::vector<std::string>& argv, ChildPipes pipes) {
    return spawn(argv, ChildOptions{.pipes = pipes});
  }

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Reads one line from the child's stdout, without its newline. Fails on end-of-file or when no
  // full line arrives within `limit`.
  [[nodiscard]] std::expected<std::string, std::string>
  read_line(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Writes `line` and a newline to the child's stdin; false when it cannot.
  bool write_line(const std::string& line);
  // Reads the child's stdout and stderr (whichever are pipes) until both end or `limit` passes;
  // fails only on the time-out or a read error, and `output` keeps what arrived either way.
  struct Output {
    std::string standard_output;
    std::string standard_error;
  };
  [[nodiscard]] std::expected<void, std::string> read_to_end(std::chrono::milliseconds limit,
                                                             Output& output);
  void close_input() noexcept;
  // Sends SIGKILL to the child's process group; wait() still reaps it.
  void kill_now() noexcept;

  // Waits for the child to exit and gives its exit status (128 + signal when killed by a signal).
  // The status is kept, so a second call gives it again.
  [[nodiscard]] std::expected<int, std::string> wait();

  [[nodiscard]] pid_t pid() const noexcept { return pid_; }

private:
  ChildProcess(pid_t pid, int stdin_fd, int stdout_fd, int stderr_fd) noexcept;
  void terminate() noexcept;
  void end_stragglers() noexcept;

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  std::string pending_output_;
};

} // namespace zanto::test
