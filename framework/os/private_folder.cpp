#include "framework/os/private_folder.h"

#include "framework/os/user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::os {
namespace {

std::string octal(unsigned mode) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (mode & 7)));
    mode >>= 3;
  } while (mode != 0);
  return "0" + digits;
}

} // namespace

uid_t current_user() {
  return ::getuid();
}

FolderCandidates FolderCandidates::from_environment() {
  FolderCandidates candidates;
  candidates.runtime_dir = user_folders(std::nullopt).runtime;
  return candidates;
}

std::expected<void, std::string> check_private_folder(const std::filesystem::path& folder,
                                                      uid_t owner) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0)
    return std::unexpected("Cannot inspect " + folder.string() + ": " + std::strerror(errno));
  if (S_ISLNK(info.st_mode))
    return std::unexpected(folder.string() + " is a symbolic link, not a private folder");
  if (!S_ISDIR(info.st_mode))
    return std::unexpected(folder.string() + " is not a folder");
  if (info.st_uid != owner)
    return std::unexpected(folder.string() + " belongs to user " + std::to_string(info.st_uid) +
                           ", not " + std::to_string(owner));
  if ((info.st_mode & 077) != 0)
    return std::unexpected(folder.string() + " is open to other users (mode " +
                           octal(info.st_mode & 07777) + ")");
  return {};
}

std::expected<std::filesystem::path, std::string>
choose_private_folder(const FolderCandidates& candidates, uid_t owner) {
  if (candidates.runtime_dir && candidates.runtime_dir->is_absolute() &&
      check_private_folder(*candidates.runtime_dir, owner))
    return *candidates.runtime_dir;

  const auto fallback = candidates.fallback_parent / ("fw-" + std::to_string(owner));
  if (::mkdir(fallback.c_str(), 0700) == 0) {
    // The umask may have taken bits away; the owner needs all three.
    if (::chmod(fallback.c_str(), 0700) != 0)
      return std::unexpected("Cannot set the mode of " + fallback.string() + ": " +
                             std::strerror(errno));
  } else if (errno != EEXIST) {
    return std::unexpected("Cannot create " + fallback.string() + ": " + std::strerror(errno));
  }
  if (auto checked = check_private_folder(fallback, owner); !checked)
    return std::unexpected(checked.error());
  return fallback;
}

} // namespace fw::os
