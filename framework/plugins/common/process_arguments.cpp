#include "framework/plugins/common/process_arguments.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fw::process {

Result<std::vector<std::string>> own_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  if (!file)
    return fail("Cannot read this program's arguments from /proc/self/cmdline");
  std::string raw{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

  // Each argument ends with a NUL, the last one included.
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < raw.size()) {
    auto end = raw.find('\0', start);
    if (end == std::string::npos)
      end = raw.size();
    arguments.emplace_back(raw, start, end - start);
    start = end + 1;
  }
  return arguments;
}

std::string working_directory() {
  std::string buffer(256, '\0');
  while (true) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(buffer.find('\0'));
      return buffer;
    }
    if (errno != ERANGE)
      return {};
    buffer.resize(buffer.size() * 2);
  }
}

} // namespace fw::process
