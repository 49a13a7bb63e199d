/*
 * Installs a version under a root in an order that survives a crash. It takes an exclusive flock
 * on .lock, clears remains of earlier attempts, writes and syncs the tree in a staging folder,
 * renames that to its version folder, then renames .current.new over current and removes the
 * previous version. After each rename the folder holding it is synced, and after each step the
 * optional hook may stop the run the way a crash would. Cleanup goes by the names an installation
 * makes, so other entries in the root are kept.
 */
#include "framework/os/version_swap.h"

#include "framework/os/file_sync.h"
#include "framework/os/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace fw::os {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view current_link_name = "current";
constexpr std::string_view lock_name = ".lock";
constexpr std::string_view staging_prefix = ".staging-";

// Read-only file systems count too, so every refusal to write gets the same "not writable"
// wording.
bool is_permission_error(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

Result<> not_writable(const fs::path& root) {
  return fail("The install location " + root.string() + " is not writable");
}

Result<> filesystem_failure(std::string_view what, const fs::path& path,
                            const std::error_code& error) {
  if (is_permission_error(error.value()))
    return fail("Cannot " + std::string(what) + " " + path.string() +
                ": the install location is not writable");
  return fail("Cannot " + std::string(what) + " " + path.string() + ": " + error.message());
}

Result<> reached(const SwapFaultHook& after_step, SwapStep step) {
  return after_step ? after_step(step) : Result<>{};
}

// "/r/current" becomes "/r/.current.new", so the new link sits in the same folder as the one it
// will replace by rename.
fs::path next_link_path(const fs::path& link) {
  return link.parent_path() / ("." + link.filename().string() + ".new");
}

// Entries an installation makes; anything else in the folder is left alone.
bool is_installer_entry(const std::string& name) {
  if (name.starts_with(staging_prefix) || name == "." + std::string(current_link_name) + ".new")
    return true;
  // For example "1.2~3" counts as a reinstall folder, while "1.2~" and "1.2~x" do not and are left
  // alone.
  const auto tilde = name.find('~');
  if (tilde == std::string::npos)
    return is_usable_version(name);
  const auto suffix = std::string_view(name).substr(tilde + 1);
  return is_usable_version(name.substr(0, tilde)) && !suffix.empty() &&
         suffix.find_first_not_of("0123456789") == std::string_view::npos;
}

// Held for the whole installation; opening it is also the first write, so an unwritable
// location fails here before anything is touched.
Result<fw::os::UniqueFd> take_install_lock(const fs::path& root) {
  const auto path = root / lock_name;
  // O_NOFOLLOW refuses a .lock that is a symlink, and the flock lasts as long as this descriptor
  // stays open.
  fw::os::UniqueFd fd(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd.valid()) {
    if (is_permission_error(errno))
      return std::unexpected(not_writable(root).error());
    return fail("Cannot open " + path.string() + ": " + std::strerror(errno));
  }
  // LOCK_NB makes a second installer fail at once instead of waiting.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return fail("Another installation into " + root.string() + " is in progress");
    return fail("Cannot lock " + path.string() + ": " + std::strerror(errno));
  }
  return fd;
}

Result<> remove_leftovers(const fs::path& root, const std::optional<fs::path>& current) {
  std::error_code error;
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    const auto name = it->path().filename().string();
    // The folder current points at is kept, so the running version keeps its files; any other
    // version folder counts as a leftover, such as an old one whose removal failed earlier.
    if (current && it->path() == *current)
      continue;
    if (!is_installer_entry(name))
      continue;
    fs::remove_all(it->path(), error);
    if (error)
      return filesystem_failure("remove", it->path(), error);
  }
  if (error)
    return filesystem_failure("read", root, error);
  return sync_path(root);
}

std::string free_folder_name(const fs::path& root, std::string_view version,
                             const std::optional<fs::path>& current) {
  std::string name(version);
  // Only a clash with the current folder's name needs a suffix, tried from 1 upward until a name
  // is free; reinstalling 2.0 while current is 2.0 gives 2.0~1. symlink_status makes a dangling
  // link count as taken.
  if (!current || current->filename() != name)
    return name;
  for (int n = 1;; ++n) {
    name = std::string(version) + "~" + std::to_string(n);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(root / name, error)))
      return name;
  }
}

Result<> write_link(const fs::path& link, const fs::path& target) {
  std::error_code error;
  // A missing old link is no error: create_symlink overwrites the error that remove left, so only
  // its own failure counts.
  fs::remove(link, error);
  fs::create_symlink(target, link, error);
  if (error)
    return filesystem_failure("create", link, error);
  return {};
}

Result<> rename_durably(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (error)
    return filesystem_failure("rename", from, error);
  // Syncing the destination's folder keeps the rename itself across a power loss.
  return sync_path(to.parent_path());
}

} // namespace

bool is_usable_version(std::string_view version) {
  // A leading digit keeps versions apart from the layout's own names ("current", ".lock").
  if (version.empty() || version.size() > kMaxVersionNameLength || version.front() < '0' ||
      version.front() > '9')
    return false;
  for (char c : version) {
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                         (c >= 'A' && c <= 'Z') || c == '.' || c == '+' || c == '_' || c == '-';
    if (!allowed)
      return false;
  }
  return true;
}

std::optional<fs::path> current_version_folder(const fs::path& root) {
  std::error_code error;
  const auto target = fs::read_symlink(root / current_link_name, error);
  // Only a bare name an installation would make is accepted, so an absolute target or one like
  // "../x" never leads outside the root.
  if (error || target.empty() || target.has_parent_path() || !is_installer_entry(target.string()))
    return std::nullopt;
  const auto folder = root / target;
  if (!fs::is_directory(fs::symlink_status(folder, error)))
    return std::nullopt;
  return folder;
}

Result<fs::path> install_version(const fs::path& root, std::string_view version,
                                 const TreeWriter& write_tree, const SwapFaultHook& after_step) {
  if (!is_usable_version(version))
    return fail("Unusable version for an install folder: \"" + std::string(version) + "\"");
  std::error_code error;
  fs::create_directories(root, error);
  if (error) {
    if (is_permission_error(error.value()))
      return std::unexpected(not_writable(root).error());
    return fail("Cannot create " + root.string() + ": " + error.message());
  }
  auto lock = take_install_lock(root);
  if (!lock)
    return std::unexpected(lock.error());

  // Read before cleanup, so remove_leftovers spares the running version.
  const auto previous = current_version_folder(root);
  if (auto cleaned = remove_leftovers(root, previous); !cleaned)
    return std::unexpected(cleaned.error());
  if (auto go_on = reached(after_step, SwapStep::cleaned_leftovers); !go_on)
    return std::unexpected(go_on.error());

  const auto staging = root / (std::string(staging_prefix) + std::string(version));
  fs::create_directory(staging, error);
  if (error)
    return std::unexpected(filesystem_failure("create", staging, error).error());
  if (auto written = write_tree(staging); !written) {
    // A writer that gives up is not a crash: take its partial tree away now.
    fs::remove_all(staging, error);
    return std::unexpected(written.error());
  }
  if (auto go_on = reached(after_step, SwapStep::tree_written); !go_on)
    return std::unexpected(go_on.error());

  if (auto synced = sync_tree(staging); !synced)
    return std::unexpected(synced.error());
  if (auto go_on = reached(after_step, SwapStep::tree_synced); !go_on)
    return std::unexpected(go_on.error());

  // The rename comes before any link is written, so current never points at a staging name.
  const auto folder = root / free_folder_name(root, version, previous);
  if (auto renamed = rename_durably(staging, folder); !renamed)
    return std::unexpected(renamed.error());
  if (auto go_on = reached(after_step, SwapStep::folder_renamed); !go_on)
    return std::unexpected(go_on.error());

  const auto current_link = root / current_link_name;
  const auto next_link = next_link_path(current_link);
  // The link holds only the folder name, so it stays valid when the whole root moves.
  if (auto linked = write_link(next_link, folder.filename()); !linked)
    return std::unexpected(linked.error());
  if (auto go_on = reached(after_step, SwapStep::link_written); !go_on)
    return std::unexpected(go_on.error());

  // This rename is the switch: before it current names the old version, after it the new one.
  if (auto swapped = rename_durably(next_link, current_link); !swapped)
    return std::unexpected(swapped.error());
  if (auto go_on = reached(after_step, SwapStep::link_swapped); !go_on)
    return std::unexpected(go_on.error());

  // The new version is in place; an old folder that resists removal goes at the next attempt.
  if (previous) {
    // A failure is ignored here because the folder is no longer current, and the next
    // installation's cleanup removes it.
    fs::remove_all(*previous, error);
    if (!error)
      (void)sync_path(root);
  }
  if (auto go_on = reached(after_step, SwapStep::old_removed); !go_on)
    return std::unexpected(go_on.error());
  return folder;
}

Result<> copy_tree(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(from, error)))
    return fail("Not a folder: " + from.string());
  // The walk reaches a folder before its contents, so each parent exists when a child is made;
  // from /a, the entry /a/b/c lands at to/b/c. Links are copied as links, not followed, and this
  // form of create_directory copies the source folder's attributes.
  for (fs::recursive_directory_iterator it(from, error), end; !error && it != end;
       it.increment(error)) {
    const auto destination = to / it->path().lexically_relative(from);
    const auto status = it->symlink_status(error);
    if (error)
      break;
    if (fs::is_symlink(status))
      fs::copy_symlink(it->path(), destination, error);
    else if (fs::is_directory(status))
      fs::create_directory(destination, it->path(), error);
    else if (fs::is_regular_file(status))
      fs::copy_file(it->path(), destination, error);
    else
      return fail("Cannot install a special file: " + it->path().string());
    if (error)
      return filesystem_failure("copy", it->path(), error);
  }
  if (error)
    return filesystem_failure("read", from, error);
  return {};
}

Result<> replace_symlink(const fs::path& link, const fs::path& target) {
  const auto next = next_link_path(link);
  if (auto written = write_link(next, target); !written)
    return written;
  return rename_durably(next, link);
}

} // namespace fw::os
