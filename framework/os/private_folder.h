#pragma once

// Picks the folder that holds the single-instance socket and lock. Only a folder that no other
// user can open will do: anyone who can reach the socket could feed arguments to the program.
// Thread contract: free functions, safe from any thread.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace fw::os {

// The user this process runs as.
[[nodiscard]] uid_t current_user();

struct FolderCandidates {
  // Normally $XDG_RUNTIME_DIR; passed over when unset, relative or not private.
  std::optional<std::filesystem::path> runtime_dir;
  // The fallback is the folder "fw-<uid>" created under this parent.
  std::filesystem::path fallback_parent = "/tmp";
  // Taken when another user got to the shared fallback first (made it, or a link in its place):
  // a folder in this user's own cache folder, where no other user can create it. Not the first
  // choice, since a home shared between machines would put every machine's socket in one place.
  std::optional<std::filesystem::path> own_fallback;

  [[nodiscard]] static FolderCandidates from_environment();
};

// Succeeds when `folder` is a directory itself (not a symbolic link to one), owned by `owner`,
// with no permission bits for group or others.
[[nodiscard]] std::expected<void, std::string>
check_private_folder(const std::filesystem::path& folder, uid_t owner);

// The runtime folder when it is private, else the shared fallback folder, else the user's own
// fallback, each fallback created with mode 0700 if missing. Fails when neither fallback is
// private.
[[nodiscard]] std::expected<std::filesystem::path, std::string>
choose_private_folder(const FolderCandidates& candidates, uid_t owner);

} // namespace fw::os
