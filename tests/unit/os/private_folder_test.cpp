/*
 * Checks how a per-user private folder is chosen, using real directories under a temporary folder.
 * check_private_folder must accept only a real directory that the given user owns and that has no
 * group or other permission bits. choose_private_folder takes three candidates in order: a runtime
 * folder, a temporary folder under which it may create fw-<uid>, and the user's own fallback. It
 * returns the first usable candidate and creates a fallback with mode 0700 when it has to. Each
 * test gets a fresh fixture, and its folders are given exact modes, so the process umask does not
 * shape what is tested.
 */
#include "framework/os/private_folder.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::os {
namespace {

namespace fs = std::filesystem;

class PrivateFolderTest : public ::testing::Test {
protected:
  // create_directory applies the umask, so the mode is set afterwards with chmod to get exactly
  // the bits asked for, such as 0777.
  fs::path make_folder(const std::string& name, mode_t mode) {
    auto folder = temp_ / name;
    fs::create_directory(folder);
    ::chmod(folder.c_str(), mode);
    return folder;
  }
  zanto::test::TempDir temp_ = zanto::test::TempDir::create().value();
  uid_t uid_ = ::getuid();
};

// 0750 fails on its group bits and 0701 on its others-search bit. The link fails although it
// points at the accepted owner-only folder, so links are not followed.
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
  // Giving the folder to another uid succeeds only for root; otherwise the test is skipped.
  if (::chown(folder.c_str(), uid_ + 1, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "changing the owner needs root";
  EXPECT_FALSE(check_private_folder(folder, uid_));
}

TEST_F(PrivateFolderTest, UsesTheRuntimeFolderWhenItIsPrivate) {
  const auto runtime = make_folder("runtime", 0700);
  auto chosen = choose_private_folder({runtime, temp_.path(), std::nullopt}, uid_);
  ASSERT_TRUE(chosen) << chosen.error();
  EXPECT_EQ(*chosen, runtime);
  // A private runtime folder is chosen without the temporary fallback being created.
  EXPECT_FALSE(fs::exists(temp_ / ("fw-" + std::to_string(uid_))));
}

TEST_F(PrivateFolderTest, FallsBackToAPrivateFolderItCreates) {
  const auto open_runtime = make_folder("runtime", 0777);
  // An absent runtime, one open to all, and a relative path are each passed over in favour of the
  // temporary fallback.
  const std::optional<fs::path> runtimes[] = {std::nullopt, open_runtime, fs::path("relative")};
  for (const auto& runtime : runtimes) {
    // The umask is pinned so that the expected 0700 does not depend on the runner. The fallback is
    // not removed between rounds, so rounds two and three find it already made and must accept it.
    const mode_t previous = ::umask(0022);
    auto chosen = choose_private_folder({runtime, temp_.path(), std::nullopt}, uid_);
    ::umask(previous);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(*chosen, temp_ / ("fw-" + std::to_string(uid_)));
    struct stat info {};
    ASSERT_EQ(::lstat(chosen->c_str(), &info), 0);
    // Masking with 07777 also shows that no setuid, setgid or sticky bit is set.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
  }
}

TEST_F(PrivateFolderTest, FailsWhenTheFallbackWasMadeOpenOrIsALink) {
  const auto fallback = temp_ / ("fw-" + std::to_string(uid_));
  const auto elsewhere = make_folder("elsewhere", 0700);

  fs::create_directory(fallback);
  ::chmod(fallback.c_str(), 0777);
  // An existing fallback open to all is refused, not repaired; with no own fallback given, nothing
  // else remains to choose.
  EXPECT_FALSE(choose_private_folder({std::nullopt, temp_.path(), std::nullopt}, uid_));

  fs::remove(fallback);
  fs::create_directory_symlink(elsewhere, fallback);
  EXPECT_FALSE(choose_private_folder({std::nullopt, temp_.path(), std::nullopt}, uid_));
}

// Another user can make the shared fallback before this user does; the program must still start,
// in a folder of the user's own that no one else can make.
TEST_F(PrivateFolderTest, ASquattedSharedFallbackGivesWayToTheUsersOwnFolder) {
  const auto shared = temp_ / ("fw-" + std::to_string(uid_));
  const auto own = temp_ / "home" / ".cache" / ("fw-" + std::to_string(uid_));
  const auto elsewhere = make_folder("elsewhere", 0700);
  const std::string shared_name = shared.filename().string();
  struct Case {
    std::string what;
    // Only the chown squat can report false, because changing a folder's owner needs root.
    std::function<bool()> squat; // false: this squat cannot be made by this user
  };
  const std::vector<Case> cases = {
      {"a folder of another user",
       [&] {
         make_folder(shared_name, 0700);
         return ::chown(shared.c_str(), uid_ + 1, static_cast<gid_t>(-1)) == 0;
       }},
      {"a link to a private folder",
       [&] {
         fs::create_directory_symlink(elsewhere, shared);
         return true;
       }},
      {"a folder open to all",
       [&] {
         make_folder(shared_name, 0777);
         return true;
       }},
      {"a file",
       [&] {
         std::ofstream(shared) << "x";
         return true;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with neither the user's own folder nor the shared fallback present.
    fs::remove_all(temp_ / "home");
    fs::remove(shared);
    // Changing a folder's owner needs root; the other squats need nobody's help.
    if (!c.squat())
      continue;
    // With the shared fallback unusable, the user's own fallback is created under home/.cache and
    // must pass the same private check.
    auto chosen = choose_private_folder({std::nullopt, temp_.path(), own}, uid_);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(*chosen, own);
    EXPECT_TRUE(check_private_folder(own, uid_));
    // The squatter's folder is left as it was.
    EXPECT_TRUE(fs::exists(fs::symlink_status(shared)));
  }

  // Squatted too (the user's own folder open to others): both reasons are given.
  fs::remove(shared);
  // Now both candidates are unusable: the shared one is open to all, and the user's own one exists
  // with mode 0755.
  make_folder(shared_name, 0777);
  fs::create_directories(own);
  ::chmod(own.c_str(), 0755);
  auto refused = choose_private_folder({std::nullopt, temp_.path(), own}, uid_);
  ASSERT_FALSE(refused);
  // The error must name both refused paths.
  EXPECT_NE(refused.error().find(shared.string()), std::string::npos) << refused.error();
  EXPECT_NE(refused.error().find(own.string()), std::string::npos) << refused.error();
}

TEST_F(PrivateFolderTest, TheUsersOwnFallbackIsInTheCacheFolder) {
  // The current value is saved so it can be restored afterwards, or unset if it was absent.
  const char* saved = std::getenv("XDG_CACHE_HOME");
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("XDG_CACHE_HOME", (temp_ / "cache").c_str(), 1);
  // The own fallback is fw-<uid> directly inside XDG_CACHE_HOME.
  EXPECT_EQ(FolderCandidates::from_environment().own_fallback,
            temp_ / "cache" / ("fw-" + std::to_string(current_user())));
  if (previous)
    ::setenv("XDG_CACHE_HOME", previous->c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
}

} // namespace
} // namespace fw::os
