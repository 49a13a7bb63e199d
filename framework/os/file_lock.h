#pragma once

// An exclusive lock on a file that the system drops when its holder ends, however it ends.
// Thread contract: free functions, safe from any thread.

#include "framework/os/unique_fd.h"

#include <expected>
#include <filesystem>
#include <string>

namespace fw::os {

// Opens (creating it, owner-only) the lock file at `path`; refuses a symbolic link there.
[[nodiscard]] std::expected<UniqueFd, std::string>
open_lock_file(const std::filesystem::path& path);

enum class LockOutcome { Held, HeldByAnother };

// Tries once, without waiting. Held: this process holds it for as long as `lock_file` is open.
[[nodiscard]] std::expected<LockOutcome, std::string> try_lock_exclusive(const UniqueFd& lock_file);

} // namespace fw::os
