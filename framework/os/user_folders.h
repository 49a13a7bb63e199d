#pragma once

// The per-user folders of the XDG Base Directory rules, read from the environment at each call
// (so a test or a child process may change them), with the one rule for a folder named from
// outside: only a non-empty absolute path counts; anything else is as if unset.
//
// Thread contract: safe from any thread, provided nothing changes the environment meanwhile.

#include <filesystem>
#include <optional>
#include <string_view>

namespace fw::os {

// `value` as a folder when it is a non-empty absolute path; nothing otherwise.
[[nodiscard]] std::optional<std::filesystem::path> absolute_folder(std::string_view value);

// The environment variable `variable` under the rule above.
[[nodiscard]] std::optional<std::filesystem::path> folder_from_environment(const char* variable);

// $HOME under the rule above.
[[nodiscard]] std::optional<std::filesystem::path> home_folder();

struct UserFolders {
  std::optional<std::filesystem::path> config;  // roaming: $XDG_CONFIG_HOME, else ~/.config
  std::optional<std::filesystem::path> data;    // local: $XDG_DATA_HOME, else ~/.local/share
  std::optional<std::filesystem::path> cache;   // $XDG_CACHE_HOME, else ~/.cache
  std::optional<std::filesystem::path> runtime; // $XDG_RUNTIME_DIR; it has no default
};

// The folders for a user whose home is `home` (nothing: no defaults, only the variables).
[[nodiscard]] UserFolders user_folders(const std::optional<std::filesystem::path>& home);

} // namespace fw::os
