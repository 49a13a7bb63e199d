#include "framework/backends/gtk/xdg_directories.h"

#include <cstdlib>
#include <glib.h>
#include <optional>

namespace fw::gtk {
namespace {

std::optional<std::filesystem::path> home() {
  if (const char* value = std::getenv("HOME"); value && *value)
    return std::filesystem::path(value);
  if (const char* value = g_get_home_dir(); value && *value)
    return std::filesystem::path(value);
  return std::nullopt;
}

// The Base Directory rules: an unset, empty or relative value counts as unset.
std::optional<std::filesystem::path> base_dir(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value) {
    std::filesystem::path path(value);
    if (path.is_absolute())
      return path;
  }
  if (auto dir = home())
    return *dir / fallback;
  return std::nullopt;
}

} // namespace

AppDirectories xdg_directories(const std::string& app_identifier) {
  AppDirectories dirs;
  if (auto config = base_dir("XDG_CONFIG_HOME", ".config"))
    dirs.roaming_data = *config / app_identifier;
  if (auto data = base_dir("XDG_DATA_HOME", ".local/share"))
    dirs.local_data = *data / app_identifier;
  if (const char* download = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
      download && *download)
    dirs.downloads = std::filesystem::path(download);
  else if (auto dir = home())
    dirs.downloads = *dir / "Downloads";
  return dirs;
}

} // namespace fw::gtk
