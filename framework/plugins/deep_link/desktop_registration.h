#pragma once

// Makes the Linux desktop open the program for its URL schemes: a .desktop file carrying
// "MimeType=x-scheme-handler/<scheme>;" in the user's applications folder, made the default
// handler with `xdg-mime default`.
//
// This is an install step, not a start-up step: run it from the installer or a first-run
// action, and again when the executable moves. It writes into the user's configuration
// (mimeapps.list), which a program should not redo behind the user's back at every start.
//
//   fw::deep_link::SchemeHandlerEntry entry{"com.example.app", "Example",
//   "/opt/example/bin/example",
//                                           {"example"}};
//   auto folder = fw::deep_link::applications_folder();
//   if (folder) auto written = fw::deep_link::register_scheme_handler(entry, *folder);
//
// Thread contract: blocking (file writes, one child process per scheme); any thread.

#include "framework/core/error.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fw::deep_link {

struct SchemeHandlerEntry {
  // Names the file "<identifier>-url-handler.desktop"; a distinct name, so the hidden handler
  // entry never shadows the program's own menu entry "<identifier>.desktop".
  std::string identifier;
  std::string display_name;
  std::filesystem::path executable;
  // Lower case, as normalize_schemes gives them.
  std::vector<std::string> schemes;
  // An icon-theme name or an absolute file path; empty: no icon.
  std::string icon;
  // A hidden entry only handles links; a shown one is also the program's menu entry.
  bool shown_in_menus = false;
};

// The file's text. The URL reaches the program as its last argument (%u).
[[nodiscard]] Result<std::string> desktop_entry_text(const SchemeHandlerEntry& entry);

// $XDG_DATA_HOME/applications, else ~/.local/share/applications.
[[nodiscard]] Result<std::filesystem::path> applications_folder();

// Writes the entry's text to `file`, replacing it atomically (the folder must exist).
[[nodiscard]] Result<> write_desktop_entry(const SchemeHandlerEntry& entry,
                                           const std::filesystem::path& file);

// Runs a program (looked up in PATH, no shell) and waits for it; a non-zero status is an error.
using CommandRunner = std::function<Result<>(const std::vector<std::string>& argv)>;
[[nodiscard]] Result<> run_command(const std::vector<std::string>& argv);

// Writes the .desktop file into `applications` (replacing it atomically), then makes it the
// default handler of each scheme. Returns the file's path.
[[nodiscard]] Result<std::filesystem::path>
register_scheme_handler(const SchemeHandlerEntry& entry, const std::filesystem::path& applications,
                        const CommandRunner& run = run_command);

} // namespace fw::deep_link
