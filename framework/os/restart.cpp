#include "framework/os/restart.h"

#include "framework/os/system_error.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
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

std::string restart_as(const std::string& program) {
  auto args = current_command_line();
  if (!args)
    return args.error();
  std::vector<char*> argv;
  for (auto& arg : *args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  ::execv(program.c_str(), argv.data());
  return "cannot start the program again: " + system_error_text(errno);
}

std::string restart_self() {
  return restart_as("/proc/self/exe");
}

} // namespace fw::os
