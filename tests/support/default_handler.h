#pragma once

#include <string>
#include <vector>

namespace zanto::test {

// Makes a stand-in program the session's default handler for URL schemes the way a desktop
// does: a .desktop file named `desktop_id` in $XDG_DATA_HOME/applications whose Exec line is
// `exec` (with %u where the URL goes), then `xdg-mime default` for each scheme, which writes
// $XDG_CONFIG_HOME/mimeapps.list. Point both variables at a test's own folders first; GLib reads
// them once per process, so do it before anything starts GIO. Throws std::runtime_error when a
// step fails.
void register_default_handler(const std::string& desktop_id, const std::string& exec,
                              const std::vector<std::string>& schemes);

} // namespace zanto::test
