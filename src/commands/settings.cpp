#include "src/commands/settings.h"

#include "src/config/guards.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace zanto {

namespace {

constexpr std::string_view kFileName = "settings.json";
constexpr std::string_view kKey = "keepInBackground";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

fw::Result<std::filesystem::path> settings_dir(const fw::AppHandle& app) {
  auto roaming = app.directories().roaming_data;
  if (!roaming)
    return fw::fail("Settings unavailable");
  return *roaming;
}

bool parse_keep_in_background(std::string_view text) {
  // The JSON reader would skip a byte-order mark on its own; the file format does not allow one.
  if (text.starts_with(kByteOrderMark))
    return kDefaultKeepInBackground;

  // The reader keeps the last of duplicate keys; a file that names the setting twice is
  // ambiguous, so count its occurrences in the top-level object.
  int occurrences = 0;
  const fw::Json::parser_callback_t count_key = [&](int depth, fw::Json::parse_event_t event,
                                                    fw::Json& parsed) {
    if (event == fw::Json::parse_event_t::key && depth == 1 && parsed.is_string() &&
        parsed.get_ref<const std::string&>() == kKey)
      ++occurrences;
    return true;
  };
  const fw::Json document =
      fw::Json::parse(text.begin(), text.end(), count_key, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object() || occurrences != 1)
    return kDefaultKeepInBackground;
  const auto value = document.find(kKey);
  if (value == document.end() || !value->is_boolean())
    return kDefaultKeepInBackground;
  return value->get<bool>();
}

bool load_settings(const std::filesystem::path& dir) {
  std::ifstream file(dir / kFileName, std::ios::binary);
  if (!file)
    return kDefaultKeepInBackground;
  std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad())
    return kDefaultKeepInBackground;
  return parse_keep_in_background(text);
}

std::string settings_file_text(bool keep_in_background) {
  return std::string("{\n  \"") + std::string(kKey) + "\": " +
         (keep_in_background ? "true" : "false") + "\n}";
}

fw::Result<> save_settings(const std::filesystem::path& dir, bool keep_in_background) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error)
    return fw::fail("Could not save settings");

  const std::string text = settings_file_text(keep_in_background);
  std::ofstream file(dir / kFileName, std::ios::binary | std::ios::trunc);
  if (!file)
    return fw::fail("Could not save settings");
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  if (file.fail())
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
