#include "framework/backends/gtk/xdg_directories.h"

#include "framework/os/user_folders.h"

#include <cstdlib>
#include <glib.h>

namespace fw::gtk {
namespace {

// $HOME first, as the Base Directory rules say; GLib's answer (from the password database)
// when it is unset.
std::optional<std::filesystem::path> home() {
  if (auto folder = os::home_folder())
    return folder;
  if (const char* value = g_get_home_dir(); value)
    return os::absolute_folder(value);
  return std::nullopt;
}

} // namespace

AppDirectories xdg_directories(const std::string& app_identifier) {
  const auto home_folder = home();
  const auto folders = os::user_folders(home_folder);
  AppDirectories dirs;
  if (folders.config)
    dirs.roaming_data = *folders.config / app_identifier;
  if (folders.data)
    dirs.local_data = *folders.data / app_identifier;
  // GLib reads the user's Downloads folder from user-dirs.dirs; that file is this platform's.
  const char* download = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (auto folder = download ? os::absolute_folder(download) : std::nullopt)
    dirs.downloads = *folder;
  else if (home_folder)
    dirs.downloads = *home_folder / "Downloads";
  return dirs;
}

std::optional<EngineFolders> engine_folders(const std::string& program_name) {
  const auto folders = os::user_folders(home());
  if (!folders.data || !folders.cache || program_name.empty())
    return std::nullopt;
  return EngineFolders{*folders.data / program_name, *folders.cache / program_name};
}

void drop_relative_xdg_folders() {
  for (const char* variable :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
    if (std::getenv(variable) && !os::folder_from_environment(variable))
      ::unsetenv(variable);
}

} // namespace fw::gtk
