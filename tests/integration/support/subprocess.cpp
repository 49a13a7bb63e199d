/*
 * Starts a program with posix_spawn under a merged environment, collects its standard error
 * through a pipe until the pipe closes or a deadline passes, then reaps the child and reports how
 * it ended. Standard output goes to /dev/null, so standard error is the only text captured. A
 * child still running at the deadline gets SIGKILL and is then reaped by the same waitpid.
 */
#include "tests/integration/support/subprocess.h"

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zanto::testing {

ProcessOutcome run_process(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env,
                           std::chrono::milliseconds timeout) {
  // The parent's environment is copied into a map first so that `env` can override entries or,
  // with an empty value, remove them; the map also leaves the final list sorted by name.
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    std::string text(*entry);
    auto eq = text.find('=');
    if (eq != std::string::npos)
      merged[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (auto& [key, value] : env) {
    if (value.empty())
      merged.erase(key);
    else
      merged[key] = value;
  }
  std::vector<std::string> env_text;
  for (auto& [key, value] : merged)
    env_text.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env_text)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  // O_CLOEXEC keeps both pipe ends out of the child except the copy dup2'd onto its standard
  // error. If the pipe cannot be made, the result is exit_code -1 with empty standard error.
  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0)
    return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(err_pipe[1]);
  // The parent has closed its write end, so the child is the only writer left and read reaches
  // end-of-file once the child closes its standard error or exits.
  ProcessOutcome outcome;
  // posix_spawn returns an error number rather than setting errno; its text becomes standard_error
  // and exit_code stays -1.
  if (spawned != 0) {
    ::close(err_pipe[0]);
    outcome.standard_error = std::strerror(spawned);
    return outcome;
  }

  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remaining time is measured on each pass, so reads that keep arriving cannot stretch the
    // wait past the deadline.
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fd{err_pipe[0], POLLIN, 0};
    // A poll time-out or interruption loops back, and the next pass sees whether the deadline has
    // passed.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
      continue;
    ssize_t n = ::read(err_pipe[0], buffer, sizeof buffer);
    // End-of-file or a read error ends collection; waitpid below then blocks until the child
    // exits.
    if (n <= 0)
      break;
    outcome.standard_error.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal, including the SIGKILL above, leaves exit_code at -1.
  if (WIFEXITED(status))
    outcome.exit_code = WEXITSTATUS(status);
  return outcome;
}

} // namespace zanto::testing
