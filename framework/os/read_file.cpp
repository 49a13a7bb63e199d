#include "framework/os/read_file.h"

#include "framework/os/file_failure.h"
#include "framework/os/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::os {

std::expected<std::string, FileError> read_regular_file(const std::filesystem::path& path) {
  // Non-blocking, so opening a FIFO does not wait for a writer; cleared again before reading.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid())
    return file_failure(FileErrorKind::Open, "Cannot open", path);
  struct stat metadata {};
  if (::fstat(file.get(), &metadata) != 0)
    return file_failure(FileErrorKind::Open, "Cannot inspect", path);
  if (!S_ISREG(metadata.st_mode))
    return std::unexpected(FileError{FileErrorKind::NotRegular, "Not a file: " + path.string()});
  ::fcntl(file.get(), F_SETFL, 0);

  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0)
      return text;
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return file_failure(FileErrorKind::Read, "Cannot read", path);
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

} // namespace fw::os
