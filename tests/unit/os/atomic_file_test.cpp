// Whole-file replacement and whole-file reading, on real files in a temporary folder.
#include "framework/os/atomic_file.h"
#include "framework/os/read_file.h"
#include "tests/support/temp_dir_test.h"
#include "tests/unit/os/file_size_limit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fw::os {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public zanto::test::TempDirTest {
protected:
  fs::path target() const { return folder() / "settings.json"; }
  std::string read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> names_in_folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder()))
      names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
  }
};

// The sizes shrink from 10000 bytes to 5 to 0, so any tail left over from a longer earlier content
// would show; the empty write checks that a zero-length replacement still leaves an existing,
// empty target.
TEST_F(AtomicFileTest, ReplacesTheWholeContentAndLeavesNothingElse) {
  ASSERT_TRUE(write_file_atomically(target(), std::string(10000, 'x')));
  EXPECT_EQ(read(target()), std::string(10000, 'x'));
  ASSERT_TRUE(write_file_atomically(target(), "short"));
  EXPECT_EQ(read(target()), "short");
  ASSERT_TRUE(write_file_atomically(target(), ""));
  EXPECT_EQ(read(target()), "");
  // After three replacements only the target is listed, so every write's temporary file was
  // renamed into place or removed.
  EXPECT_EQ(names_in_folder(), std::vector<std::string>{"settings.json"});

  // A new file gets an ordinary file's permissions, not a private temporary file's.
  const mode_t mask = ::umask(022);
  // With umask 022 an ordinary new file gets 0666 & ~022 = 0644; a file left at a private
  // temporary mode such as 0600 fails the check below.
  ASSERT_TRUE(write_file_atomically(folder() / "fresh", "x"));
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat((folder() / "fresh").c_str(), &info), 0);
  // Masking with 0777 drops the file-type bits so only the permission bits are compared.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFileAndRemovesItsTemporaryFile) {
  const std::string old_content = R"({"keepInBackground":false})";
  // Each case installs a failure with arrange and lifts it with undo, around one write of
  // new_content.
  struct Case {
    std::string what;
    std::function<void()> arrange;
    std::function<void()> undo;
    std::string new_content;
    FileErrorKind kind;
  };
  // Optional, so a case can install the per-process size limit with emplace and lift it, restoring
  // the earlier limit, with reset.
  std::optional<fw::test::FileSizeLimit> limit;
  // The first case has a 4096-byte limit and 1 << 20 = 1048576 bytes of new content, so the write
  // fails after part of it has landed; the second has a limit of 0, so even the two bytes of "{}"
  // fail at the first byte.
  const std::vector<Case> cases = {
      {"the disk fills up part-way", [&] { limit.emplace(4096); }, [&] { limit.reset(); },
       std::string(1 << 20, 'n'), FileErrorKind::Write},
      {"the disk is full from the start", [&] { limit.emplace(0); }, [&] { limit.reset(); }, "{}",
       FileErrorKind::Write},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The old content is written before arrange, so the limit never applies to it.
    std::ofstream(target(), std::ios::binary | std::ios::trunc) << old_content;
    c.arrange();
    auto written = write_file_atomically(target(), c.new_content);
    // undo runs before any assertion, since a failing ASSERT returns from the test and would leave
    // the size limit in force for the rest of the process.
    c.undo();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, c.kind);
    // The error message must name the folder that holds the file.
    EXPECT_NE(written.error().message.find(folder().string()), std::string::npos)
        << written.error().message;
    EXPECT_EQ(read(target()), old_content);
    EXPECT_EQ(names_in_folder(), std::vector<std::string>{"settings.json"});
  }
}

TEST_F(AtomicFileTest, AFolderInTheWayOrMissingIsReportedAndLeavesNothingBehind) {
  // The target is a folder: the rename fails, and the temporary file goes.
  fs::create_directory(target());
  auto over_folder = write_file_atomically(target(), "x");
  ASSERT_FALSE(over_folder);
  EXPECT_EQ(over_folder.error().kind, FileErrorKind::Replace);
  EXPECT_TRUE(fs::is_directory(target()));
  EXPECT_EQ(names_in_folder(), std::vector<std::string>{"settings.json"});

  // The parent folder does not exist, so the failure comes when the temporary file is made and is
  // reported as Create rather than Replace.
  auto no_folder = write_file_atomically(folder() / "missing" / "settings.json", "x");
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().kind, FileErrorKind::Create);
}

TEST_F(AtomicFileTest, ConcurrentWritersNeverLeaveATornFile) {
  constexpr int kWriters = 4;
  constexpr int kWritesEach = 40;
  constexpr std::size_t kSize = 64 * 1024;
  // The starting content and every writer's content fill kSize = 65536 bytes with a single letter,
  // so a read that mixes two contents has some byte unlike its first byte.
  ASSERT_TRUE(write_file_atomically(target(), std::string(kSize, 'a')));

  std::atomic<int> writers_left{kWriters};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    // The second condition makes the reader read at least once, even if every writer finishes
    // before the reader starts.
    while (writers_left.load() > 0 || reads.load() == 0) {
      // The limit equals kSize, so a whole file sits exactly at the limit and must still be read.
      const auto text = read_regular_file(target(), kSize);
      ASSERT_TRUE(text) << text.error().message;
      ++reads;
      if (text->size() != kSize || text->find_first_not_of(text->front()) != std::string::npos)
        ++torn;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      // Writer w writes the letter 'a' + w, so the four writers use 'a' to 'd'; writer 0 matches
      // the starting content.
      const std::string content(kSize, static_cast<char>('a' + w));
      for (int i = 0; i < kWritesEach; ++i)
        EXPECT_TRUE(write_file_atomically(target(), content));
      // Decremented only after all 40 writes, so the reader keeps reading until the last writer's
      // last write.
      --writers_left;
    });
  for (auto& writer : writers)
    writer.join();
  // The reader is joined last, because its loop ends only once writers_left reaches 0.
  reader.join();

  EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
  // 4 × 40 = 160 concurrent replacements leave no temporary file behind.
  EXPECT_EQ(names_in_folder(), std::vector<std::string>{"settings.json"});
}

// A write killed before its rename leaves its temporary file; the next write of the same file
// removes such files once they are old enough that no live writer can own them, and nothing
// else.
TEST_F(AtomicFileTest, AWriteRemovesStaleTemporaryFilesOfItsOwnFileOnly) {
  // Setting the modification time back by age gives each entry the age that the clean-up judges.
  const auto make = [&](const std::string& name, std::chrono::minutes age) {
    std::ofstream(folder() / name) << "left over";
    fs::last_write_time(folder() / name, fs::file_time_type::clock::now() - age);
  };
  // One minute past kStaleTemporaryAge, so these entries count as stale.
  const auto old = kStaleTemporaryAge + std::chrono::minutes(1);
  // This entry and the next are the only ones missing from the expected listing below, so they are
  // the only ones removed.
  make(".settings.json.tmp-4242-0-0123456789abcdef", old);
  make(".settings.json.tmp-1-17-fedcba9876543210", old);
  // Too young: a writer may still be about to rename it.
  make(".settings.json.tmp-4243-0-0123456789abcdef", std::chrono::minutes(1));
  // Not of our naming, or of another file.
  make(".settings.json.tmp-4242-0-0123456789abcdeg", old);
  // This name carries a suffix after a matching name.
  make(".settings.json.tmp-4242-0-0123456789abcdef.bak", old);
  // This name has a non-numeric first field.
  make(".settings.json.tmp-x-0-0123456789abcdef", old);
  make(".other.json.tmp-4242-0-0123456789abcdef", old);
  // This name lacks the leading dot.
  make("settings.json.tmp-4242-0-0123456789abcdef", old);
  // A link under the name is not followed, nor removed.
  make("kept", old);
  // A link to "kept" under a matching, stale-looking name.
  fs::create_symlink(folder() / "kept", folder() / ".settings.json.tmp-7-0-0123456789abcdef");

  ASSERT_TRUE(write_file_atomically(target(), "new"));
  EXPECT_EQ(names_in_folder(),
            (std::vector<std::string>{
                ".other.json.tmp-4242-0-0123456789abcdef",
                ".settings.json.tmp-4242-0-0123456789abcdef.bak",
                ".settings.json.tmp-4242-0-0123456789abcdeg",
                ".settings.json.tmp-4243-0-0123456789abcdef",
                ".settings.json.tmp-7-0-0123456789abcdef",
                ".settings.json.tmp-x-0-0123456789abcdef",
                "kept",
                "settings.json",
                "settings.json.tmp-4242-0-0123456789abcdef",
            }));
  // The link's target keeps its content.
  EXPECT_EQ(read(folder() / "kept"), "left over");
}

TEST_F(AtomicFileTest, ReadsOnlyRegularFilesUpToTheirLimit) {
  // The explicit length keeps the embedded NUL, so all three bytes must come back.
  std::ofstream(target(), std::ios::binary) << std::string("a\0b", 3);
  // A limit equal to the size (3) is accepted; value_or("?") turns a failure into a visible
  // mismatch.
  EXPECT_EQ(read_regular_file(target(), 3).value_or("?"), std::string("a\0b", 3));
  EXPECT_EQ(read_regular_file_within(target(), 3, std::chrono::seconds(30)).value_or("?"),
            std::string("a\0b", 3));

  const fs::path fifo = folder() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path large = folder() / "large";
  // Sparse: its size is what counts, and none of it may be read.
  std::ofstream(large).close();
  // 100 << 20 = 104857600 bytes, against a 1 << 20 = 1048576-byte limit.
  fs::resize_file(large, std::uintmax_t{100} << 20);
  struct Case {
    fs::path path;
    std::size_t limit;
    FileErrorKind kind;
  };
  // A FIFO with no writer must be refused at once, not waited on.
  for (const auto& c : {Case{folder() / "missing", 10, FileErrorKind::Open},
                        Case{folder(), 10, FileErrorKind::NotRegular},
                        Case{fifo, 10, FileErrorKind::NotRegular},
                        Case{target(), 2, FileErrorKind::TooLarge},
                        Case{large, 1 << 20, FileErrorKind::TooLarge}}) {
    SCOPED_TRACE(c.path.string());
    // Both readers must refuse each case with the same kind.
    for (const auto& text : {read_regular_file(c.path, c.limit),
                             read_regular_file_within(c.path, c.limit, std::chrono::seconds(30))}) {
      ASSERT_FALSE(text);
      EXPECT_EQ(text.error().kind, c.kind);
    }
  }
}

} // namespace
} // namespace fw::os
