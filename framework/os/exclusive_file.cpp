#include "framework/os/exclusive_file.h"

#include "framework/os/file_failure.h"
#include "framework/os/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace fw::os {

std::expected<ExclusiveCreation, FileError>
create_file_exclusively(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (file.valid())
    return ExclusiveCreation::Created;
  if (errno == EEXIST)
    return ExclusiveCreation::Taken;
  auto failure = file_failure(FileErrorKind::Create, "Cannot create", path);
  // A folder that refuses new files may still hold this name (read-only, say).
  struct stat metadata {};
  if (::lstat(path.c_str(), &metadata) == 0)
    return ExclusiveCreation::Taken;
  return failure;
}

} // namespace fw::os
