#include "framework/os/private_folder.h"
#include "tests/unit/single_instance/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::os {
namespace {

namespace fs = std::filesystem;

class PrivateFolderTest : public ::testing::Test {
protected:
  fs::path make_folder(const std::string& name, mode_t mode) {
    auto folder = temp_ / name;
    fs::create_directory(folder);
    ::chmod(folder.c_str(), mode);
    return folder;
  }
  test::TempFolder temp_;
  uid_t uid_ = ::getuid();
};

TEST_F(PrivateFolderTest, AcceptsOnlyAnOwnedDirectoryClosedToOthers) {
  const auto owner_only = make_folder("owner-only", 0700);
  const auto open_to_all = make_folder("open-to-all", 0777);
  const auto group_readable = make_folder("group-readable", 0750);
  const auto others_searchable = make_folder("others-searchable", 0701);
  const auto link = temp_ / "link";
  fs::create_directory_symlink(owner_only, link);
  const auto file = temp_ / "file";
  std::ofstream(file) << "x";

  struct Case {
    fs::path folder;
    bool accepted;
  };
  const Case cases[] = {
      {owner_only, true},         {open_to_all, false}, {group_readable, false},
      {others_searchable, false}, {link, false},        {file, false},
      {temp_ / "missing", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_private_folder(c.folder, uid_).has_value(), c.accepted) << c.folder;
}

TEST_F(PrivateFolderTest, RefusesAFolderOwnedBySomeoneElse) {
  const auto folder = make_folder("theirs", 0700);
  if (::chown(folder.c_str(), uid_ + 1, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "changing the owner needs root";
  EXPECT_FALSE(check_private_folder(folder, uid_));
}

TEST_F(PrivateFolderTest, UsesTheRuntimeFolderWhenItIsPrivate) {
  const auto runtime = make_folder("runtime", 0700);
  auto chosen = choose_private_folder({runtime, temp_.path()}, uid_);
  ASSERT_TRUE(chosen) << chosen.error();
  EXPECT_EQ(*chosen, runtime);
  EXPECT_FALSE(fs::exists(temp_ / ("fw-" + std::to_string(uid_))));
}

TEST_F(PrivateFolderTest, FallsBackToAPrivateFolderItCreates) {
  const auto open_runtime = make_folder("runtime", 0777);
  const std::optional<fs::path> runtimes[] = {std::nullopt, open_runtime, fs::path("relative")};
  for (const auto& runtime : runtimes) {
    const mode_t previous = ::umask(0022);
    auto chosen = choose_private_folder({runtime, temp_.path()}, uid_);
    ::umask(previous);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(*chosen, temp_ / ("fw-" + std::to_string(uid_)));
    struct stat info {};
    ASSERT_EQ(::lstat(chosen->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
  }
}

TEST_F(PrivateFolderTest, FailsWhenTheFallbackWasMadeOpenOrIsALink) {
  const auto fallback = temp_ / ("fw-" + std::to_string(uid_));
  const auto elsewhere = make_folder("elsewhere", 0700);

  fs::create_directory(fallback);
  ::chmod(fallback.c_str(), 0777);
  EXPECT_FALSE(choose_private_folder({std::nullopt, temp_.path()}, uid_));

  fs::remove(fallback);
  fs::create_directory_symlink(elsewhere, fallback);
  EXPECT_FALSE(choose_private_folder({std::nullopt, temp_.path()}, uid_));
}

} // namespace
} // namespace fw::os
