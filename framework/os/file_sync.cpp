/*
 * Flushes single paths and whole trees to disk with fsync, opening each path without following
 * links.
 */
#include "framework/os/file_sync.h"

#include "framework/os/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace fw::os {

Result<> sync_path(const std::filesystem::path& path) {
  // A read-only open is enough for fsync and works for folders as well as files; O_NOFOLLOW makes
  // a link at the path fail the open.
  fw::os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid())
    return fail("Cannot open " + path.string() + ": " + std::strerror(errno));
  if (::fsync(fd.get()) != 0)
    return fail("Cannot flush " + path.string() + " to disk: " + std::strerror(errno));
  return {};
}

Result<> sync_tree(const std::filesystem::path& root) {
  std::error_code error;
  // The iterator yields each folder before its contents, so `folders` lists parents before
  // children with root first. Walking it in reverse later flushes children first and root last.
  std::vector<std::filesystem::path> folders{root};
  for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    // symlink_status reports links as links, so they are neither queued nor flushed; regular files
    // are flushed as they are met.
    const auto status = it->symlink_status(error);
    if (error)
      break;
    if (std::filesystem::is_directory(status))
      folders.push_back(it->path());
    else if (std::filesystem::is_regular_file(status))
      if (auto synced = sync_path(it->path()); !synced)
        return synced;
  }
  // A read error or a failed status ends the walk, and files already flushed stay flushed.
  if (error)
    return fail("Cannot read " + root.string() + ": " + error.message());
  // Deepest first: a folder is flushed after the entries made inside it.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    if (auto synced = sync_path(*folder); !synced)
      return synced;
  return {};
}

} // namespace fw::os
