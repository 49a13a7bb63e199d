#include "src/settings/settings.h"

#include "framework/os/atomic_file.h"
#include "framework/os/read_file.h"
#include "src/base/caller_guards.h"
#include "src/settings/json_object_members.h"

#include <system_error>

namespace zanto {

namespace {

constexpr std::string_view kFileName = "settings.json";
constexpr std::string_view kKey = "keepInBackground";

} // namespace

fw::Result<std::filesystem::path> settings_dir(const fw::AppHandle& app) {
  auto roaming = app.directories().roaming_data;
  if (!roaming)
    return fw::fail("Settings unavailable");
  return *roaming;
}

bool parse_keep_in_background(std::string_view text) {
  // Scanned rather than converted: other keys may hold any valid JSON, such as a number too
  // large for a double or a lone surrogate escape, which a converting reader refuses.
  const auto members = json_object_members(text);
  if (!members)
    return kDefaultKeepInBackground;
  // A file that names the setting twice is ambiguous, even with equal values.
  const JsonMember* setting = nullptr;
  for (const JsonMember& member : *members) {
    if (member.key != kKey)
      continue;
    if (setting)
      return kDefaultKeepInBackground;
    setting = &member;
  }
  if (!setting)
    return kDefaultKeepInBackground;
  if (setting->value_text == "true")
    return true;
  if (setting->value_text == "false")
    return false;
  return kDefaultKeepInBackground;
}

bool load_settings(const std::filesystem::path& dir) {
  const auto text =
      fw::os::read_regular_file_within(dir / kFileName, kMaxSettingsFileBytes, kSettingsReadPatience);
  return text ? parse_keep_in_background(*text) : kDefaultKeepInBackground;
}

std::string settings_file_text(bool keep_in_background) {
  return std::string("{\n  \"") + std::string(kKey) +
         "\": " + (keep_in_background ? "true" : "false") + "\n}";
}

namespace {

// Whether `file` is a regular file holding exactly `text`; a larger file is never read.
bool already_holds(const std::filesystem::path& file, std::string_view text) {
  const auto current = fw::os::read_regular_file(file, text.size());
  return current && *current == text;
}

} // namespace

fw::Result<> save_settings(const std::filesystem::path& dir, bool keep_in_background) {
  const std::string text = settings_file_text(keep_in_background);
  // A page that sets the value the file holds already costs no flush on the main thread.
  if (already_holds(dir / kFileName, text))
    return {};
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error)
    return fw::fail("Could not save settings");

  // Replaced whole, so a crash or a full disk never loses the choice the file held before.
  if (!fw::os::write_file_atomically(dir / kFileName, text))
    return fw::fail("Could not save settings");
  return {};
}

fw::Result<fw::Json> set_keep_in_background(const fw::CallingWindow& window,
                                            const fw::AppHandle& app, bool enabled) {
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  auto dir = settings_dir(app);
  if (!dir)
    return std::unexpected(dir.error());
  if (auto saved = save_settings(*dir, enabled); !saved)
    return std::unexpected(saved.error());
  return fw::Json(nullptr);
}

} // namespace zanto
