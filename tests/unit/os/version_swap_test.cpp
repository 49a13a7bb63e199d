/*
 * Exercises install_version, which writes a program tree into a folder named after its version
 * under a root, then points the root's "current" link at that folder, with a ".lock" file beside
 * them. The helper writers build a tiny tree whose script prints its version, and run_current
 * starts it through the link. Whole-folder snapshots let each test show either one complete
 * version or no change at all. Forked children stand in for installers that are killed or denied
 * writing, and separate tests cover the version-name rules and copy_tree.
 */
#include "framework/os/version_swap.h"

#include "tests/fixtures/servers/folder_snapshot.h"
#include "tests/support/temp_dir_test.h"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fw::os {
namespace {

namespace fs = std::filesystem;

// The temporary stream is flushed and closed at the end of the full expression, so the file is
// complete before the next line runs.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A small program tree: a start script that prints its version, and a data file it needs.
TreeWriter program_tree(std::string version) {
  // Captures version by value because the writer is called later, inside install_version, after
  // program_tree has returned.
  return [version](const fs::path& folder) -> Result<> {
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "share");
    write_text(folder / "share/version.txt", version + "\n");
    // The script finds its data relative to its own path. Started as root/current/bin/program, it
    // reads share/version.txt from whichever folder "current" resolves to.
    write_text(folder / "bin/program",
               "#!/bin/sh\nhere=$(dirname \"$0\")\nexec cat \"$here/../share/version.txt\"\n");
    fs::permissions(folder / "bin/program", fs::perms::owner_exec, fs::perm_options::add);
    // A relative link inside the tree lets snapshots and copy_tree be checked on symlinks as well
    // as on files and folders.
    fs::create_symlink("program", folder / "bin/program-link");
    return {};
  };
}

// Starts the program the way the desktop does, through the stable link; its output or "".
std::string run_current(const fs::path& root) {
  // Single quotes keep spaces in the temporary path intact for the shell. Standard error is
  // dropped, so a failed start yields an empty string.
  const auto command = "'" + (root / "current/bin/program").string() + "' 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return "";
  std::string output;
  std::array<char, 256> buffer{};
  // fgets stops at each newline or after 255 characters, so the output is gathered in pieces until
  // end of stream.
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
    output += buffer.data();
  ::pclose(pipe);
  return output;
}

// Every entry under `root` with its kind, link target or mode and contents.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  return zanto::test::folder_snapshot(root);
}

// Directory iteration order is unspecified, so the names are sorted; ".lock" then sorts before
// version names, which start with a digit.
std::vector<std::string> top_level(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A version folder holds exactly what its writer wrote.
void expect_complete_version(const fs::path& folder, const std::string& version) {
  // The reference tree goes two levels above the version folder, beside root rather than inside
  // it, so it never appears in top_level(root()) or snapshot(root()). It is removed again
  // afterwards.
  auto expected_root = folder.parent_path().parent_path() / "expected-tree";
  fs::create_directory(expected_root);
  ASSERT_TRUE(program_tree(version)(expected_root));
  EXPECT_EQ(snapshot(folder), snapshot(expected_root)) << folder;
  fs::remove_all(expected_root);
}

class VersionSwap : public zanto::test::TempDirTest {
protected:
  // The root lies below prefix/lib, which nothing creates beforehand, so the first install_version
  // call must create the missing parents.
  fs::path root() const { return folder() / "prefix/lib/app"; }
};

TEST_F(VersionSwap, InstallsUpdatesAndReinstallsThroughTheCurrentLink) {
  auto first = install_version(root(), "1.0.0", program_tree("1.0.0"));
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(*first, root() / "1.0.0");
  EXPECT_EQ(run_current(root()), "1.0.0\n");
  EXPECT_EQ(fs::read_symlink(root() / "current"), "1.0.0");
  expect_complete_version(*first, "1.0.0");

  auto update = install_version(root(), "1.1.0", program_tree("1.1.0"));
  ASSERT_TRUE(update) << update.error().message;
  EXPECT_EQ(run_current(root()), "1.1.0\n");
  // After the update only the new version folder is left beside the lock and the link; the 1.0.0
  // folder is gone.
  EXPECT_EQ(top_level(root()), (std::vector<std::string>{".lock", "1.1.0", "current"}));

  // The same version again goes beside the running one, then the names alternate.
  for (const char* expected_folder : {"1.1.0~1", "1.1.0", "1.1.0~1"}) {
    // While current points at 1.1.0, reinstalling 1.1.0 writes 1.1.0~1 and removes 1.1.0. The next
    // round finds 1.1.0~1 live and goes back to plain 1.1.0, and so on.
    auto reinstall = install_version(root(), "1.1.0", program_tree("1.1.0"));
    ASSERT_TRUE(reinstall) << reinstall.error().message;
    EXPECT_EQ(reinstall->filename(), expected_folder);
    EXPECT_EQ(top_level(root()),
              (std::vector<std::string>{".lock", expected_folder, "current"}));
    EXPECT_EQ(run_current(root()), "1.1.0\n");
  }
}

// The installing process dies right after each step; then the program is started from the link,
// and a later installation cleans up and succeeds.
TEST_F(VersionSwap, AnInterruptionAtAnyStepLeavesOneCompleteVersion) {
  // Every step the installer reports to its hook, in order; the child exits right after the chosen
  // one.
  const SwapStep steps[] = {SwapStep::cleaned_leftovers, SwapStep::tree_written,
                            SwapStep::tree_synced,       SwapStep::folder_renamed,
                            SwapStep::link_written,      SwapStep::link_swapped,
                            SwapStep::old_removed};
  for (const auto stop_after : steps) {
    const auto step_number = static_cast<int>(stop_after);
    SCOPED_TRACE("interrupted after step " + std::to_string(step_number));
    // Each round starts from a fresh root with 1.0.0 installed, so the remains of the previous
    // interruption cannot carry over.
    fs::remove_all(root());
    ASSERT_TRUE(install_version(root(), "1.0.0", program_tree("1.0.0")));

    // The interrupted installer runs in a child so that _exit ends only that process; the parent
    // then inspects what it left on disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Called by install_version after each step: it ends the process at the chosen step and lets
      // every other step continue.
      auto killed = [stop_after](SwapStep step) -> Result<> {
        if (step == stop_after)
          ::_exit(0); // no unwinding, no clean-up: as a kill would leave it
        return {};
      };
      (void)install_version(root(), "2.0.0", program_tree("2.0.0"), killed);
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit status 0 shows the hook fired. Status 1 would mean install_version returned without
    // ever reaching the chosen step.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Relies on the order of SwapStep: only from link_swapped on does current name 2.0.0, so
    // stopping after link_written still runs 1.0.0.
    const bool swapped = stop_after >= SwapStep::link_swapped;
    const std::string running = swapped ? "2.0.0" : "1.0.0";
    EXPECT_EQ(run_current(root()), running + "\n");
    auto current = current_version_folder(root());
    ASSERT_TRUE(current);
    expect_complete_version(*current, running);

    // The next attempt of the same update finishes the job and leaves no remains.
    auto retried = install_version(root(), "2.0.0", program_tree("2.0.0"));
    ASSERT_TRUE(retried) << retried.error().message;
    EXPECT_EQ(run_current(root()), "2.0.0\n");
    const auto names = top_level(root());
    // Depending on what the interrupted run left behind, the retry may use 2.0.0 or its alternate
    // name, so only the start of the middle name is checked.
    ASSERT_EQ(names.size(), 3u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0], ".lock");
    EXPECT_TRUE(names[1].starts_with("2.0.0")) << names[1];
    EXPECT_EQ(names[2], "current");
    expect_complete_version(root() / names[1], "2.0.0");
  }
}

TEST_F(VersionSwap, AWriterThatFailsLeavesTheInstalledVersionAlone) {
  ASSERT_TRUE(install_version(root(), "1.0.0", program_tree("1.0.0")));
  const auto before = snapshot(root());
  // Writes a file before failing, so the unchanged snapshot below shows that a half-written folder
  // is removed as well.
  auto failing = [](const fs::path& folder) -> Result<> {
    write_text(folder / "half", "x");
    return fail("Package is damaged");
  };
  auto result = install_version(root(), "2.0.0", failing);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Package is damaged");
  EXPECT_EQ(snapshot(root()), before);
}

TEST_F(VersionSwap, ASecondInstallationAtTheSameTimeIsRefused) {
  ASSERT_TRUE(install_version(root(), "1.0.0", program_tree("1.0.0")));
  // Takes the same exclusive flock an installer would, from this process. install_version must
  // then return a refusal instead of blocking, or the test would hang.
  const int held = ::open((root() / ".lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto result = install_version(root(), "2.0.0", program_tree("2.0.0"));
  ::close(held);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("in progress"), std::string::npos)
      << result.error().message;
  EXPECT_EQ(run_current(root()), "1.0.0\n");
}

// Makes `folder` read-only for the calling process. Root ignores permission bits, so as root the
// folder is bind-mounted read-only inside a private mount namespace (the caller is a child
// process, so the namespace ends with it).
bool make_read_only(const fs::path& folder) {
  // Without root, write bits are removed from the folder itself only; the entries inside keep
  // their modes.
  if (::geteuid() != 0) {
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write |
                                fs::perms::others_write,
                    fs::perm_options::remove);
    return true;
  }
  // The steps must run in this order: a new mount namespace, then private propagation so the later
  // mounts don't reach the parent, then a bind mount of the folder onto itself, then a read-only
  // remount of that bind.
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
         ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
             0;
}

TEST_F(VersionSwap, AReadOnlyLocationFailsAndNothingChanges) {
  struct Case {
    const char* name;
    bool installed_before;
  };
  for (const Case& each : {Case{"over an installed version", true}, Case{"first install", false}}) {
    SCOPED_TRACE(each.name);
    const auto prefix = folder() / "prefix";
    // Write permission comes back first, in case an earlier round left the prefix without it,
    // since remove_all cannot delete entries of a folder that has no write permission.
    if (fs::exists(prefix)) {
      fs::permissions(prefix, fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(prefix);
    fs::create_directories(prefix);
    if (each.installed_before) {
      ASSERT_TRUE(install_version(root(), "1.0.0", program_tree("1.0.0")));
    }
    const auto before = snapshot(prefix);

    // The restriction and the install attempt run in a child. As root, the read-only mount exists
    // only in that child's namespace.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!make_read_only(prefix))
        ::_exit(2);
      auto result = install_version(root(), "2.0.0", program_tree("2.0.0"));
      const bool refused =
          !result && result.error().message.find("not writable") != std::string::npos;
      ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not make the folder read-only, 1: not refused";
    // A non-root child removed the write bits for real, so they are restored here; the next round
    // then relies on 275 for the same purpose.
    fs::permissions(prefix, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(snapshot(prefix), before);
  }
}

TEST(VersionNames, OnlyPlainVersionsBecomeFolders) {
  for (const char* usable : {"1.0.0", "1.2.0-beta.1+build.5", "2026_1"})
    EXPECT_TRUE(is_usable_version(usable)) << usable;
  for (const char* unusable : {"", ".1", "../1", "1/2", "current", "v1.0.0", "1.0~1", "1 0",
                               "1.0.0\n"})
    EXPECT_FALSE(is_usable_version(unusable)) << unusable;
  // The length limit is 64 characters: a 64-character name is accepted and a 65-character one is
  // refused.
  EXPECT_FALSE(is_usable_version(std::string(65, '1')));
  EXPECT_TRUE(is_usable_version(std::string(64, '1')));
}

class CopyTree : public zanto::test::TempDirTest {};

TEST_F(CopyTree, KeepsModesAndLinksAndRefusesSpecialFiles) {
  const auto source = folder() / "source";
  // The source holds folders, an executable script and a relative link, so equal snapshots show
  // that modes and link targets are kept.
  ASSERT_TRUE(program_tree("1.0.0")(source));
  const auto copy = folder() / "copy";
  fs::create_directory(copy);
  auto copied = copy_tree(source, copy);
  ASSERT_TRUE(copied) << copied.error().message;
  EXPECT_EQ(snapshot(copy), snapshot(source));

  // Adding a FIFO makes the same copy fail. The fresh target folder keeps the first copy's
  // contents out of the second attempt.
  ASSERT_EQ(::mkfifo((source / "share/pipe").c_str(), 0600), 0);
  const auto second = folder() / "second";
  fs::create_directory(second);
  auto refused = copy_tree(source, second);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("special file"), std::string::npos);
}

} // namespace
} // namespace fw::os
