/*
 * Picks and checks a folder that only the given user can open, for the hand-over socket.
 * check_private_folder() runs lstat and refuses a symbolic link, a non-folder, another owner, or
 * any group or other permission bit. choose_private_folder() prefers the runtime folder when it is
 * absolute and passes that check; otherwise it creates or reuses "fw-<uid>" under the fallback
 * parent and checks it the same way.
 */
#include "framework/plugins/single_instance/private_folder.h"

#include "framework/os/user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace fw::single_instance {
namespace {

// Renders a mode in octal with a leading zero: 0755 gives "755" and then "0755"; 0 gives "00".
std::string octal(unsigned mode) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (mode & 7)));
    mode >>= 3;
  } while (mode != 0);
  return "0" + digits;
}

} // namespace

FolderCandidates FolderCandidates::from_environment() {
  FolderCandidates candidates;
  candidates.runtime_dir = os::user_folders(std::nullopt).runtime;
  return candidates;
}

Result<> check_private_folder(const std::filesystem::path& folder, uid_t owner) {
  // lstat rather than stat, so a link is seen as a link and not as its target.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0)
    return fail("Cannot inspect " + folder.string() + ": " + std::strerror(errno));
  if (S_ISLNK(info.st_mode))
    return fail(folder.string() + " is a symbolic link, not a private folder");
  if (!S_ISDIR(info.st_mode))
    return fail(folder.string() + " is not a folder");
  if (info.st_uid != owner)
    return fail(folder.string() + " belongs to user " + std::to_string(info.st_uid) + ", not " +
                std::to_string(owner));
  // Any of the six group or other bits, read, write or execute, makes the folder unusable.
  if ((info.st_mode & 077) != 0)
    return fail(folder.string() + " is open to other users (mode " + octal(info.st_mode & 07777) +
                ")");
  return {};
}

Result<std::filesystem::path> choose_private_folder(const FolderCandidates& candidates,
                                                    uid_t owner) {
  // A relative or failing runtime folder is skipped silently in favour of the fallback.
  if (candidates.runtime_dir && candidates.runtime_dir->is_absolute() &&
      check_private_folder(*candidates.runtime_dir, owner))
    return *candidates.runtime_dir;

  // For uid 1000 this is "<fallback_parent>/fw-1000".
  const auto fallback = candidates.fallback_parent / ("fw-" + std::to_string(owner));
  if (::mkdir(fallback.c_str(), 0700) == 0) {
    // The umask may have taken bits away; the owner needs all three.
    if (::chmod(fallback.c_str(), 0700) != 0)
      return fail("Cannot set the mode of " + fallback.string() + ": " + std::strerror(errno));
  } else if (errno != EEXIST) {
    return fail("Cannot create " + fallback.string() + ": " + std::strerror(errno));
  }
  // A folder that already existed gets the same checks, so one made by another user or left open
  // is refused.
  if (auto checked = check_private_folder(fallback, owner); !checked)
    return std::unexpected(checked.error());
  return fallback;
}

} // namespace fw::single_instance
