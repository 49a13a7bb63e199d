/*
 * Reads the process's own command line through os::current_command_line and its working directory
 * through std::filesystem, turning failures into an error result or an empty string.
 */
#include "framework/plugins/common/process_arguments.h"

#include "framework/os/restart.h"

#include <filesystem>
#include <system_error>

namespace fw::process {

Result<std::vector<std::string>> own_arguments() {
  auto arguments = os::current_command_line();
  if (!arguments)
    return fail("Cannot read this program's arguments: " + arguments.error());
  return std::move(*arguments);
}

std::string working_directory() {
  // The error_code overload keeps current_path from throwing, so an unreadable folder yields an
  // empty string.
  std::error_code error;
  auto folder = std::filesystem::current_path(error);
  return error ? std::string() : folder.string();
}

} // namespace fw::process
