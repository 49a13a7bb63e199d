/*
 * Tests the window-state file helpers, covering a save and load round trip, how missing, broken,
 * non-regular and oversized files are handled, and how a parsed JSON object becomes window
 * records. Each file test runs in its own temporary folder.
 */
#include "framework/plugins/window_state/window_state_file.h"
#include "tests/support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::window_state {
namespace {

using zanto::test::TempDir;

TEST(WindowStateFile, SavedRecordsLoadBackEqual) {
  auto folder = TempDir::create().value();
  WindowRecords records;
  records["main"] = WindowRecord{1024.0, 700.0, -1920, 40, true, false, true, false};
  records["settings"] = WindowRecord{};
  // The "nested" folder does not exist yet, so the save must create the missing parent folder
  // itself.
  const auto file = folder.path() / "nested" / ".window-state.json";

  ASSERT_TRUE(save_records(file, records));
  auto loaded = load_records(file);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(*loaded, records);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WindowStateFile, MissingFileIsEmptyAndMalformedFileIsAnError) {
  auto folder = TempDir::create().value();
  // A missing file is not an error: it loads as an empty set of records.
  auto missing = load_records(folder.path() / "absent.json");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());

  const auto broken = folder.path() / "broken.json";
  // The object is cut off after its first key, so parsing fails and the load returns an error.
  std::ofstream(broken) << "{\"main\": ";
  EXPECT_FALSE(load_records(broken));
}

// The file is a convenience: one that is not a regular file or is too large is refused at once,
// never waited on or read through.
TEST(WindowStateFile, OnlyASmallRegularFileIsRead) {
  auto folder = TempDir::create().value();
  const auto fifo = folder.path() / "fifo.json";
  // Opening a FIFO with no writer would block, so the load must reject it before reading.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(load_records(fifo));

  const std::string record = R"({"main": {"width": 800, "height": 600}})";
  const auto at_limit = folder.path() / "at-limit.json";
  // Padding brings the file to exactly kMaxStateFileBytes bytes, which is still accepted.
  std::ofstream(at_limit) << record << std::string(kMaxStateFileBytes - record.size(), ' ');
  auto loaded = load_records(at_limit);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(loaded->at("main").width, 800.0);

  const auto over_limit = folder.path() / "over-limit.json";
  // One byte more than the limit is rejected.
  std::ofstream(over_limit) << record << std::string(kMaxStateFileBytes - record.size() + 1, ' ');
  EXPECT_FALSE(load_records(over_limit));
}

TEST(WindowStateFile, ReadingSkipsWhatHasTheWrongShape) {
  const Json json = Json::parse(R"({
    "good": {"width": 800, "height": 600, "x": 10, "y": 20, "maximized": true},
    "no-size": {"width": 800, "x": 1, "y": 2},
    "bad-types": {"width": "800", "height": 600, "visible": "yes", "x": 1e12, "y": 0},
    "zero-size": {"width": 0, "height": 600},
    "not-an-object": 42
  })");
  const WindowRecords records = records_from_json(json);

  // "not-an-object" is dropped entirely; the other four entries stay, with their bad fields left
  // unset.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records.at("good"), (WindowRecord{800.0, 600.0, 10, 20, true, true, true, false}));
  // Width is dropped when height is missing, so a size is kept only as a pair.
  EXPECT_FALSE(records.at("no-size").width);
  EXPECT_EQ(records.at("no-size").x, 1);
  EXPECT_FALSE(records.at("bad-types").width);
  EXPECT_TRUE(records.at("bad-types").visible) << "a non-boolean keeps the default";
  EXPECT_FALSE(records.at("bad-types").x) << "a coordinate out of range is dropped";
  // A zero width counts as invalid.
  EXPECT_FALSE(records.at("zero-size").width);
  // Top-level JSON that is not an object gives no records.
  EXPECT_TRUE(records_from_json(Json::array()).empty());
}

} // namespace
} // namespace fw::window_state
