/*
 * Starts a program with posix_spawnp and blocks until it ends, turning a spawn failure, a failed
 * wait or any end other than exit status 0 into a message.
 */
#include "framework/os/run_program.h"

#include "framework/os/system_error.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fw::os {

std::expected<void, std::string> run_program(const std::vector<std::string>& argv) {
  if (argv.empty())
    return std::unexpected("No command to run");
  std::vector<char*> pointers;
  for (const auto& argument : argv)
    pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);

  pid_t child = 0;
  // posix_spawnp answers the error number itself instead of setting errno.
  if (int error =
          ::posix_spawnp(&child, argv[0].c_str(), nullptr, nullptr, pointers.data(), environ);
      error != 0)
    return std::unexpected("Cannot run " + argv[0] + ": " + system_error_text(error));
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR)
      return std::unexpected("Cannot wait for " + argv[0] + ": " + system_error_text(errno));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::unexpected(argv[0] + " failed (status " + std::to_string(status) + ")");
  return {};
}

} // namespace fw::os
