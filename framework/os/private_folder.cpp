/*
 * Picks the private folder for the socket and lock, creating a fallback when needed, and accepts a
 * folder only after check_private_folder has examined it with lstat. choose_private_folder tries
 * the runtime folder, then the shared fallback, then the user's own fallback. Each fallback goes
 * through private_folder_at, which either makes it with mode 0700 or accepts an existing one only
 * if it passes the same check.
 */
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

// Writes a mode in octal for messages: 0755 yields 5, 5 and 7 from the low three bits up, each
// inserted in front, giving "0755"; zero gives "00".
std::string octal(unsigned mode) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (mode & 7)));
    mode >>= 3;
  } while (mode != 0);
  return "0" + digits;
}

// `folder`, made private here when missing; refused when it exists and is not private.
std::expected<std::filesystem::path, std::string>
private_folder_at(const std::filesystem::path& folder, uid_t owner) {
  // EEXIST is not an error here: a folder already present, possibly made by another user, is
  // judged by the check below like a new one.
  if (::mkdir(folder.c_str(), 0700) == 0) {
    // The umask may have taken bits away; the owner needs all three.
    if (::chmod(folder.c_str(), 0700) != 0)
      return std::unexpected("Cannot set the mode of " + folder.string() + ": " +
                             std::strerror(errno));
  } else if (errno != EEXIST) {
    return std::unexpected("Cannot create " + folder.string() + ": " + std::strerror(errno));
  }
  if (auto checked = check_private_folder(folder, owner); !checked)
    return std::unexpected(checked.error());
  return folder;
}

} // namespace

uid_t current_user() {
  return ::getuid();
}

FolderCandidates FolderCandidates::from_environment() {
  FolderCandidates candidates;
  const auto folders = user_folders(home_folder());
  candidates.runtime_dir = folders.runtime;
  if (folders.cache)
    candidates.own_fallback = *folders.cache / ("fw-" + std::to_string(current_user()));
  return candidates;
}

std::expected<void, std::string> check_private_folder(const std::filesystem::path& folder,
                                                      uid_t owner) {
  struct stat info {};
  // lstat, not stat, so a link to a private folder is seen as the link itself and refused.
  if (::lstat(folder.c_str(), &info) != 0)
    return std::unexpected("Cannot inspect " + folder.string() + ": " + std::strerror(errno));
  if (S_ISLNK(info.st_mode))
    return std::unexpected(folder.string() + " is a symbolic link, not a private folder");
  if (!S_ISDIR(info.st_mode))
    return std::unexpected(folder.string() + " is not a folder");
  if (info.st_uid != owner)
    return std::unexpected(folder.string() + " belongs to user " + std::to_string(info.st_uid) +
                           ", not " + std::to_string(owner));
  // 077 covers the group and other bits: 0700 passes, 0750 fails and is reported as 0750 after
  // masking to the permission and special bits.
  if ((info.st_mode & 077) != 0)
    return std::unexpected(folder.string() + " is open to other users (mode " +
                           octal(info.st_mode & 07777) + ")");
  return {};
}

std::expected<std::filesystem::path, std::string>
choose_private_folder(const FolderCandidates& candidates, uid_t owner) {
  // A relative runtime folder is passed over unchecked, and a failed check is not reported; the
  // fallbacks come next.
  if (candidates.runtime_dir && candidates.runtime_dir->is_absolute() &&
      check_private_folder(*candidates.runtime_dir, owner))
    return *candidates.runtime_dir;

  auto shared = private_folder_at(candidates.fallback_parent / ("fw-" + std::to_string(owner)),
                                  owner);
  // The shared fallback's answer, success or error, stands unless an absolute own fallback exists
  // to try.
  if (shared || !candidates.own_fallback || !candidates.own_fallback->is_absolute())
    return shared;
  // The cache folder itself may not exist yet; it is the user's to have.
  std::error_code error;
  // Errors are ignored here: a parent that still does not exist makes the mkdir below fail and
  // report it.
  std::filesystem::create_directories(candidates.own_fallback->parent_path(), error);
  auto own = private_folder_at(*candidates.own_fallback, owner);
  if (!own)
    return std::unexpected(shared.error() + "; " + own.error());
  return own;
}

} // namespace fw::os
