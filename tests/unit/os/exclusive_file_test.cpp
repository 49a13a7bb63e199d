// Exclusive creation on real files: the one step that both tests a name and reserves it.
#include "framework/os/exclusive_file.h"
#include "tests/support/temp_dir_test.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace fw::os {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder from the fixture.
class ExclusiveFileTest : public zanto::test::TempDirTest {};

TEST_F(ExclusiveFileTest, CreatesAnEmptyFileOnlyWhereNothingIs) {
  const auto path = folder() / "report.pdf";
  EXPECT_EQ(create_file_exclusively(path), ExclusiveCreation::Created);
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  // A second call on the same path gives Taken, not an error.
  EXPECT_EQ(create_file_exclusively(path), ExclusiveCreation::Taken);
}

TEST_F(ExclusiveFileTest, AnyEntryAtThePathTakesTheName) {
  fs::create_directory(folder() / "a folder");
  // The link's target "nowhere" does not exist, yet the link alone takes the name.
  fs::create_symlink(folder() / "nowhere", folder() / "dangling");
  for (const char* name : {"a folder", "dangling"})
    EXPECT_EQ(create_file_exclusively(folder() / name), ExclusiveCreation::Taken) << name;
  // The link is not followed: nothing was made at its target.
  EXPECT_FALSE(fs::exists(folder() / "nowhere"));
}

TEST_F(ExclusiveFileTest, AFolderThatRefusesNewFilesIsAnError) {
  // A missing parent is an error value, not Taken; its message names the missing part of the path.
  auto created = create_file_exclusively(folder() / "missing" / "file");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().kind, FileErrorKind::Create);
  EXPECT_NE(created.error().message.find("missing"), std::string::npos);
}

TEST_F(ExclusiveFileTest, OfManyConcurrentCallersExactlyOneWins) {
  const auto path = folder() / "contested";
  std::atomic<int> winners = 0;
  // A jthread joins when destroyed, so clearing the vector waits for all eight calls before
  // winners is read.
  std::vector<std::jthread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      if (create_file_exclusively(path) == ExclusiveCreation::Created)
        ++winners;
    });
  threads.clear();
  EXPECT_EQ(winners, 1);
}

} // namespace
} // namespace fw::os
