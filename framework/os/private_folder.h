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

  [[nodiscard]] static FolderCandidates from_environment();
};

// Succeeds when `folder` is a directory itself (not a symbolic link to one), owned by `owner`,
// with no permission bits for group or others.
[[nodiscard]] std::expected<void, std::string>
check_private_folder(const std::filesystem::path& folder, uid_t owner);

// The runtime folder when it is private, else the fallback folder, created with mode 0700 if
// missing. Fails when the fallback exists and is not private (someone else made it first).
[[nodiscard]] std::expected<std::filesystem::path, std::string>
choose_private_folder(const FolderCandidates& candidates, uid_t owner);

} // namespace fw::os
