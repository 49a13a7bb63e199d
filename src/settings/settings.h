#pragma once

// The one user setting, keepInBackground, in settings.json of the roaming application-data
// folder, and the command that changes it.
//
// Thread contract: free functions, safe from any thread. Nothing locks the file: it is replaced
// whole, so a reader sees the old content or the new. Reading waits a bounded time (below);
// saving waits for the disk flushes.

#include "framework/core/app.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace zanto {

// Hiding instead of closing is the default until the web application says otherwise.
inline constexpr bool kDefaultKeepInBackground = true;

// The roaming application-data folder of the application identifier, resolved at each call.
// Fails with "Settings unavailable".
[[nodiscard]] fw::Result<std::filesystem::path> settings_dir(const fw::AppHandle& app);

// The keepInBackground value of `text`, the whole content of a settings file: one JSON object
// holding "keepInBackground" exactly once with true or false, and only JSON white space around
// it. Anything else is unusable and answers the default.
[[nodiscard]] bool parse_keep_in_background(std::string_view text);

// The file holds one boolean; a larger file than this is not read and counts as unreadable.
inline constexpr std::size_t kMaxSettingsFileBytes = 256 * 1024;
// How long a reader waits for the file system at most: the main thread reads the setting at each
// close of window "main". A file that takes longer counts as unreadable.
inline constexpr std::chrono::milliseconds kSettingsReadPatience{500};

// The keepInBackground value of settings.json in `dir`; the default when the file is missing,
// unreadable (not a regular file, larger than kMaxSettingsFileBytes, no answer within
// kSettingsReadPatience) or unusable. Never fails; blocks at most kSettingsReadPatience.
[[nodiscard]] bool load_settings(const std::filesystem::path& dir);

// The exact bytes written for `keep_in_background`: {"keepInBackground": VALUE} on three lines,
// no final line feed.
[[nodiscard]] std::string settings_file_text(bool keep_in_background);

// Creates `dir` as needed and replaces settings.json whole (a temporary file beside it, flushed
// and renamed over it); a failed write leaves the old file as it was. A file that holds these
// exact bytes already is left alone. Fails with "Could not save settings".
[[nodiscard]] fw::Result<> save_settings(const std::filesystem::path& dir, bool keep_in_background);

// Command body, for window "main" at the web-app origin only; answers null.
[[nodiscard]] fw::Result<fw::Json> set_keep_in_background(const fw::CallingWindow& window,
                                                          const fw::AppHandle& app, bool enabled);

} // namespace zanto
