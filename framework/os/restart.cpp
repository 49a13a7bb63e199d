#include "framework/os/restart.h"

#include "framework/os/system_error.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fw::os {

std::expected<std::vector<std::string>, std::string> current_command_line() {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  if (!cmdline)
    return std::unexpected("cannot read this process's command line");
  std::vector<std::string> args;
  for (std::string arg; std::getline(cmdline, arg, '\0');)
    args.push_back(arg);
  if (args.empty())
    return std::unexpected("this process's command line is empty");
  return args;
}

namespace {

// Libraries open files without O_CLOEXEC (WebKit its /proc and cgroup readers, others /dev/null
// and /dev/urandom); each restart would hand them on, and a held pipe or lock would keep its
// peer waiting. The new process starts with the standard streams only.
void close_on_exec_above_standard_streams() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
    return;
  // Kernels before 5.11: each descriptor by hand.
  const long limit = ::sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (limit > 0 ? limit : 65536); ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC))
      ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

} // namespace

std::string restart_as(const std::string& program) {
  auto args = current_command_line();
  if (!args)
    return args.error();
  std::vector<char*> argv;
  for (auto& arg : *args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  close_on_exec_above_standard_streams();
  ::execv(program.c_str(), argv.data());
  return "cannot start the program again: " + system_error_text(errno);
}

std::expected<void, std::string> check_restart_as(const std::string& program) {
  if (auto args = current_command_line(); !args)
    return std::unexpected(args.error());
  if (::access(program.c_str(), X_OK) != 0)
    return std::unexpected("cannot start " + program + ": " + system_error_text(errno));
  return {};
}

std::string restart_self() {
  return restart_as("/proc/self/exe");
}

void reap_children_of_earlier_self() {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream list(task.path() / "children");
    for (pid_t child = 0; list >> child;)
      children.push_back(child);
  }
  if (children.empty())
    return;
  // Each pid stays this process's child until waited for, so it cannot name anyone else; waiting
  // for these pids alone leaves the children started later to their owners.
  std::thread([children] {
    for (const pid_t child : children)
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
  }).detach();
}

} // namespace fw::os
