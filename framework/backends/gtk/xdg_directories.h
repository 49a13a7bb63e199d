#pragma once

#include "framework/core/platform.h"

#include <filesystem>
#include <optional>
#include <string>

namespace fw::gtk {

// $XDG_CONFIG_HOME/ID (roaming), $XDG_DATA_HOME/ID (local) and the XDG download folder, with the
// XDG Base Directory defaults when a variable is unset, empty or relative. Read from the
// environment at each call (GLib caches its answers for the process's life). Any thread.
AppDirectories xdg_directories(const std::string& app_identifier);

// The web engine's data and cache folders: $XDG_DATA_HOME and $XDG_CACHE_HOME by the same rules
// as above, each joined with `program_name`, which is where the engine would put them by itself
// were it not for relative values (it takes those as they are, under the working directory).
// Nothing when either folder cannot be resolved. Any thread.
struct EngineFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
};
std::optional<EngineFolders> engine_folders(const std::string& program_name);

// Unsets the XDG_* folder variables whose value is relative. GLib and the libraries under the
// toolkit and the engine (Mesa's shader cache, for one) take such a value as it is, under the
// working directory, where the rules above count it as unset; without it every part of the
// process, and the engine's helper processes, fall back to the same folders. Changes the
// environment: call before any other thread runs.
void drop_relative_xdg_folders();

} // namespace fw::gtk
