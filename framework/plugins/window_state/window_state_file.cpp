/*
 * Converts WindowRecords to and from JSON and reads or writes the state file. load_records reads
 * bounded text, parses it without exceptions and hands the result to records_from_json.
 * save_records writes the output of records_to_json through an atomic write.
 */
#include "framework/plugins/window_state/window_state_file.h"

#include "framework/os/atomic_file.h"
#include "framework/os/read_file.h"

#include <limits>
#include <system_error>

namespace fw::window_state {
namespace {

std::optional<double> read_number(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number())
    return std::nullopt;
  return it->get<double>();
}

// The range check comes before the cast, since converting an out-of-range double to int32 is
// undefined. Fractions are truncated toward zero, so 10.7 reads as 10.
std::optional<std::int32_t> read_coordinate(const Json& object, const char* key) {
  auto value = read_number(object, key);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

bool read_flag(const Json& object, const char* key, bool fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

} // namespace

Json records_to_json(const WindowRecords& records) {
  Json json = Json::object();
  for (const auto& [label, record] : records) {
    Json entry = Json::object();
    // Width and height, and x and y, are only ever written as pairs, which matches how
    // records_from_json accepts them.
    if (record.width && record.height) {
      entry["width"] = *record.width;
      entry["height"] = *record.height;
    }
    if (record.x && record.y) {
      entry["x"] = *record.x;
      entry["y"] = *record.y;
    }
    entry["maximized"] = record.maximized;
    entry["visible"] = record.visible;
    entry["decorated"] = record.decorated;
    entry["fullscreen"] = record.fullscreen;
    json[label] = std::move(entry);
  }
  return json;
}

WindowRecords records_from_json(const Json& json) {
  WindowRecords records;
  if (!json.is_object())
    return records;
  for (const auto& [label, entry] : json.items()) {
    if (!entry.is_object())
      continue;
    WindowRecord record;
    auto width = read_number(entry, "width");
    auto height = read_number(entry, "height");
    // A size with one half missing or not positive is dropped as a whole, while the entry's other
    // fields still load.
    if (width && height && *width > 0 && *height > 0) {
      record.width = width;
      record.height = height;
    }
    auto x = read_coordinate(entry, "x");
    auto y = read_coordinate(entry, "y");
    if (x && y) {
      record.x = x;
      record.y = y;
    }
    record.maximized = read_flag(entry, "maximized", false);
    record.visible = read_flag(entry, "visible", true);
    record.decorated = read_flag(entry, "decorated", true);
    record.fullscreen = read_flag(entry, "fullscreen", false);
    records.emplace(label, record);
  }
  return records;
}

Result<WindowRecords> load_records(const std::filesystem::path& file) {
  auto text = os::read_regular_file_within(file, kMaxStateFileBytes, kStateFileReadPatience);
  if (!text) {
    std::error_code error;
    // The file counts as missing only when the open failed and exists() reports false without an
    // error of its own. Any other failure, or an error from that check, is reported as an error.
    if (text.error().kind == os::FileErrorKind::Open && !std::filesystem::exists(file, error) &&
        !error)
      return WindowRecords{};
    return fail("could not read " + file.string() + ": " + text.error().message);
  }
  // The third argument, false, makes a parse error yield a discarded value instead of throwing.
  Json json = Json::parse(*text, nullptr, false);
  if (json.is_discarded())
    return fail(file.string() + " is not valid JSON");
  return records_from_json(json);
}

Result<> save_records(const std::filesystem::path& file, const WindowRecords& records) {
  std::error_code error;
  // A bare file name has no parent, so nothing is created and error stays clear.
  if (file.has_parent_path())
    std::filesystem::create_directories(file.parent_path(), error);
  if (error)
    return fail("could not create " + file.parent_path().string() + ": " + error.message());
  if (auto written = os::write_file_atomically(file, records_to_json(records).dump(2)); !written)
    return fail("could not write " + file.string() + ": " + written.error().message);
  return {};
}

} // namespace fw::window_state
