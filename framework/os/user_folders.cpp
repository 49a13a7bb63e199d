/*
 * Resolves the XDG folders. Each variable counts only when it holds a non-empty absolute path, and
 * config, data and cache fall back to a fixed name under the given home.
 */
#include "framework/os/user_folders.h"

#include <cstdlib>

namespace fw::os {
namespace {

// For example XDG_CONFIG_HOME="conf" with home /home/u gives /home/u/.config, since a relative
// value counts as unset; with no home either, the answer is nothing.
std::optional<std::filesystem::path> variable_or_default(const char* variable,
                                                         const std::optional<std::filesystem::path>& home,
                                                         const char* under_home) {
  if (auto folder = folder_from_environment(variable))
    return folder;
  if (home)
    return *home / under_home;
  return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> absolute_folder(std::string_view value) {
  if (value.empty())
    return std::nullopt;
  std::filesystem::path path(value);
  if (!path.is_absolute())
    return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> folder_from_environment(const char* variable) {
  const char* value = std::getenv(variable);
  // A missing variable and an unusable value both give nothing.
  return value ? absolute_folder(value) : std::nullopt;
}

std::optional<std::filesystem::path> home_folder() {
  return folder_from_environment("HOME");
}

UserFolders user_folders(const std::optional<std::filesystem::path>& home) {
  return {
      .config = variable_or_default("XDG_CONFIG_HOME", home, ".config"),
      .data = variable_or_default("XDG_DATA_HOME", home, ".local/share"),
      .cache = variable_or_default("XDG_CACHE_HOME", home, ".cache"),
      .runtime = folder_from_environment("XDG_RUNTIME_DIR"),
  };
}

} // namespace fw::os
