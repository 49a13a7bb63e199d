/*
 * Implements ChildProcess. The constructor builds argv and a merged environment, then forks and
 * execs the program with pipes on its standard input and output, keeping only the parent's ends.
 * read_line gathers output in buffered_ until a newline or the deadline, while write_line and
 * close_input feed the child. wait reaps the child once and caches the status, so later calls to
 * wait and kill_now, and the destructor, do nothing further.
 */
#include "tests/unit/single_instance/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fw::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment,
                           const std::string& working_directory) {
  int input_pipe[2];
  int output_pipe[2];
  // O_CLOEXEC keeps these descriptors out of the executed program. The exceptions are the copies
  // dup2 makes onto stdin and stdout, because dup2 clears the flag on the copy.
  if (::pipe2(input_pipe, O_CLOEXEC) != 0 || ::pipe2(output_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");

  std::vector<std::string> env_strings;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    // The name is the text before the first '=', so "HOME=/x" is dropped when environment has a
    // HOME entry. It is added back below only when its value is non-empty.
    if (!environment.contains(text.substr(0, text.find('='))))
      env_strings.push_back(text);
  }
  for (const auto& [name, value] : environment)
    if (!value.empty())
      env_strings.push_back(name + "=" + value);

  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());

  // Built before fork: the child may only make async-signal-safe calls.
  std::vector<char*> argv;
  for (auto& argument : argv_strings)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : env_strings)
    envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0)
    throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(input_pipe[0], STDIN_FILENO);
    ::dup2(output_pipe[1], STDOUT_FILENO);
    // Status 126 means chdir failed and 127 means execve failed, so wait() can tell these from the
    // program's own exit codes.
    if (!working_directory.empty() && ::chdir(working_directory.c_str()) != 0)
      ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(input_pipe[0]);
  ::close(output_pipe[1]);
  input_ = input_pipe[1];
  output_ = output_pipe[0];
}

ChildProcess::~ChildProcess() {
  close_input();
  if (output_ >= 0)
    ::close(output_);
  // A child that was never waited for is killed and reaped here, so it does not outlive the
  // object.
  if (!status_) {
    kill_now();
    wait();
  }
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (true) {
    if (auto end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    // The remaining time is recomputed on every pass, so EINTR retries and partial reads still end
    // by the original deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return std::nullopt;
    pollfd descriptor{output_, POLLIN, 0};
    const int ready = ::poll(&descriptor, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return std::nullopt;
    char chunk[4096];
    const auto got = ::read(output_, chunk, sizeof(chunk));
    // A result of 0 means the child closed its output. Bytes after the last newline stay in
    // buffered_ and are never returned.
    if (got <= 0)
      return std::nullopt;
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

void ChildProcess::write_line(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] auto written = ::write(input_, text.data(), text.size());
}

void ChildProcess::close_input() {
  if (input_ >= 0) {
    ::close(input_);
    input_ = -1;
  }
}

int ChildProcess::wait() {
  if (status_)
    return *status_;
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  // A signal-ended child is stored negated, so SIGKILL (9) gives -9, apart from exit codes 0 to
  // 255.
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
  return *status_;
}

void ChildProcess::kill_now() {
  if (!status_)
    ::kill(pid_, SIGKILL);
}

} // namespace fw::test
