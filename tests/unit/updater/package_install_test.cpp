// Unpacking a verified zip package beside the installed version and switching to it.
#include "framework/plugins/updater/package_install.h"

#include "tests/fixtures/servers/folder_snapshot.h"
#include "tests/support/file_contents.h"
#include "tests/support/run_and_capture.h"
#include "tests/support/temp_dir_test.h"
#include "tests/unit/updater/zip_builder.h"

#include <fstream>
#include <map>
#include <sys/stat.h>

namespace fw::updater {
namespace {

namespace fs = std::filesystem;
using testing::make_zip;
using zanto::test::file_contents;
using testing::program_package;
using testing::ZipItem;

// Used to show that a refused package leaves the prefix tree unchanged.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  return zanto::test::folder_snapshot(root);
}

class PackageInstall : public zanto::test::TempDirTest {
protected:
  // Every test starts from an installed 1.0.0 made by the installer itself, so current already
  // exists when the test installs.
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directories(folder() / "zips");
    // An installation of 1.0.0 the way the install step leaves it.
    const auto installed = install_package("1.0.0", zip(program_package("old", "old data")));
    ASSERT_TRUE(installed) << installed.error().description;
  }
  // The install root under a prefix and the program's path relative to one version folder.
  InstallLocation location() const {
    return {folder() / "prefix/lib/zanto-desktop", "bin/zanto-desktop"};
  }
  // Builds the zip in its own zips folder, outside the prefix, so it never shows in snapshots;
  // value() throws if building fails.
  std::string zip(const std::vector<ZipItem>& items) const {
    return make_zip(folder() / "zips", items).value();
  }
  // The hook defaults to empty; the interruption test passes one that fails at a chosen swap step.
  std::expected<InstalledProgram, Error> install_package(std::string_view version,
                                                         const std::string& package,
                                                         const os::SwapFaultHook& hook = {}) {
    return install_zip_package(location(), version, package, hook);
  }
};

TEST_F(PackageInstall, UnpacksBesideTheOldVersionAndSwitches) {
  // The folder of the version installed in SetUp.
  const auto before = location().root / "1.0.0";
  auto installed = install_package("1.2.0", zip(program_package("new", "new data")));
  ASSERT_TRUE(installed) << installed.error().description;
  EXPECT_EQ(installed->program, location().root / "current/bin/zanto-desktop");
  EXPECT_EQ(file_contents(installed->program), "new");
  EXPECT_EQ(file_contents(location().root / "current/lib/data.txt"), "new data");
  // current is a symlink whose target is the bare version name, relative to the root.
  EXPECT_EQ(fs::read_symlink(location().root / "current"), "1.2.0");
  // After the switch the previous version's folder is removed.
  EXPECT_FALSE(fs::exists(before)) << "the old version stays behind";
  const auto mode = fs::status(installed->program).permissions();
  EXPECT_EQ(mode & fs::perms::owner_exec, fs::perms::owner_exec);
}

// The release packer (scripts/pack_linux_package.py, run by the `linux-package` target) makes
// packages this installer accepts, with the program executable.
TEST_F(PackageInstall, InstallsWhatTheReleasePackerMakes) {
  const auto tree = folder() / "tree";
  fs::create_directories(tree / "bin");
  fs::create_directories(tree / "share/empty");
  std::ofstream(tree / "bin/zanto-desktop") << "packed program";
  // Mode 0750 on the program: it has no set-id or group or others write bits to clear, so the
  // installer must keep it exactly.
  fs::permissions(tree / "bin/zanto-desktop", fs::perms::owner_all | fs::perms::group_read |
                                                   fs::perms::group_exec);
  std::ofstream(tree / "share/data.txt") << "packed data";
  const auto package = folder() / "package.zip";
  // Runs the packer script with the test's Python; a nonzero exit fails with both outputs shown.
  const auto packed = zanto::test::run_and_capture(
      {ZANTO_PYTHON, ZANTO_PACK_LINUX_PACKAGE, tree.string(), package.string()});
  ASSERT_EQ(packed.exit_code, 0) << packed.standard_output << packed.standard_error;

  auto installed = install_package("1.2.0", file_contents(package));
  ASSERT_TRUE(installed) << installed.error().description;
  const auto current = location().root / "current";
  EXPECT_EQ(file_contents(current / "bin/zanto-desktop"), "packed program");
  EXPECT_EQ(fs::status(current / "bin/zanto-desktop").permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(file_contents(current / "share/data.txt"), "packed data");
  // An empty folder in the tree must survive packing and unpacking.
  EXPECT_TRUE(fs::is_directory(current / "share/empty"));
}

TEST_F(PackageInstall, RestartsThroughThePrefixsBinLinkWhereTheInstallStepMadeOne) {
  const auto bin = folder() / "prefix/bin";
  fs::create_directories(bin);
  // A relative link from prefix/bin that resolves to
  // prefix/lib/zanto-desktop/current/bin/zanto-desktop, the program under current.
  fs::create_symlink("../lib/zanto-desktop/current/bin/zanto-desktop", bin / "zanto-desktop");
  auto installed = install_package("1.2.0", zip(program_package("new", "new data")));
  ASSERT_TRUE(installed) << installed.error().description;
  // With that link present the installer names the link as the program to restart, instead of the
  // path under current.
  EXPECT_EQ(installed->program, bin / "zanto-desktop");
  EXPECT_EQ(file_contents(installed->program), "new");
}

TEST_F(PackageInstall, RefusesUnsafePackagesBeforeWritingAnything) {
  const auto ok = program_package("new", "new data");
  // Each case adds one bad item to an otherwise valid package, so the refusal comes from that
  // item.
  auto with = [&](ZipItem extra) {
    auto items = ok;
    items.push_back(std::move(extra));
    return items;
  };
  struct Case {
    const char* name;
    std::vector<ZipItem> items;
  };
  // Names must be relative, with no dot, dot-dot or empty components and no backslashes; links and
  // fifos are refused even when harmless; and bin/zanto-desktop must be there as an executable
  // file.
  const std::vector<Case> cases = {
      {"absolute path", with({.name = "/tmp/evil", .content = "x"})},
      {"parent folder", with({.name = "../evil", .content = "x"})},
      {"parent inside", with({.name = "bin/../../evil", .content = "x"})},
      {"dot component", with({.name = "bin/./x", .content = "x"})},
      {"empty component", with({.name = "bin//x", .content = "x"})},
      {"backslash", with({.name = "..\\evil", .content = "x"})},
      {"link", with({.name = "lib/link", .content = "/etc/passwd", .kind = ZipItem::Kind::Link,
                     .mode = 0777})},
      {"link to a sibling", with({.name = "lib/link", .content = "data.txt",
                                  .kind = ZipItem::Kind::Link, .mode = 0777})},
      {"fifo", with({.name = "lib/pipe", .kind = ZipItem::Kind::Fifo})},
      {"file inside a file", with({.name = "lib/data.txt/x", .content = "x"})},
      {"no program", {{.name = "lib/data.txt", .content = "x"}}},
      {"program not executable", {{.name = "bin/zanto-desktop", .content = "x", .mode = 0644}}},
      {"program is a folder", {{.name = "bin/zanto-desktop/", .kind = ZipItem::Kind::Folder,
                                .mode = 0755}}},
  };
  // Taken after SetUp's install; every refused case must leave the prefix exactly like this.
  const auto before = snapshot(folder() / "prefix");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto installed = install_package("1.2.0", zip(c.items));
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().kind, ErrorKind::UnsafePackage) << installed.error().description;
    EXPECT_EQ(snapshot(folder() / "prefix"), before);
  }
  // Texts that are not zips, the last one starting with the zip local file header signature, are
  // refused with the same kind.
  for (const std::string not_zip : {"", "not a zip", "PK\x03\x04 broken"}) {
    auto installed = install_package("1.2.0", not_zip);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().kind, ErrorKind::UnsafePackage);
  }
  EXPECT_EQ(snapshot(folder() / "prefix"), before);
}

TEST_F(PackageInstall, ModesLoseSetIdBitsAndOthersWrite) {
  auto items = program_package("new", "new data");
  // Here items[1] is the program and items[2] the data file; both get bits the installer has to
  // strip.
  items[1].mode = 04777;
  items[2].mode = 0666;
  auto installed = install_package("1.2.0", zip(items));
  ASSERT_TRUE(installed) << installed.error().description;
  struct stat program {};
  ASSERT_EQ(::stat((location().root / "current/bin/zanto-desktop").c_str(), &program), 0);
  // 04777 becomes 0755: the setuid bit and the group and others write bits are cleared.
  EXPECT_EQ(program.st_mode & 07777, 0755u);
  struct stat data {};
  ASSERT_EQ(::stat((location().root / "current/lib/data.txt").c_str(), &data), 0);
  // 0666 becomes 0644 the same way.
  EXPECT_EQ(data.st_mode & 07777, 0644u);
}

TEST_F(PackageInstall, ArchivesWithoutUnixAttributesGetPlainModes) {
  auto items = program_package("new", "new data");
  for (auto& item : items)
    item.unix_attributes = false;
  // Without Unix attributes nothing is executable, so the program is missing.
  auto installed = install_package("1.2.0", zip(items));
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().kind, ErrorKind::UnsafePackage);
}

TEST_F(PackageInstall, AnInterruptionAtAnyStepLeavesOneCompleteVersion) {
  // The hook fails at each swap step in turn, from cleaning leftovers to removing the old version.
  for (const auto step :
       {os::SwapStep::cleaned_leftovers, os::SwapStep::tree_written, os::SwapStep::tree_synced,
        os::SwapStep::folder_renamed, os::SwapStep::link_written, os::SwapStep::link_swapped,
        os::SwapStep::old_removed}) {
    // Prints the step's numeric value in failure messages.
    SCOPED_TRACE(static_cast<int>(step));
    // Read before each attempt; from the second pass on it is "third data", left by the previous
    // pass.
    const std::string now = file_contents(location().root / "current/lib/data.txt");
    auto interrupted = install_package("2.0.0", zip(program_package("next", "next data")),
                                       [step](os::SwapStep reached) -> Result<> {
                                         if (reached == step)
                                           return fail("interrupted");
                                         return {};
                                       });
    ASSERT_FALSE(interrupted);
    const std::string after = file_contents(location().root / "current/lib/data.txt");
    const std::string program = file_contents(location().root / "current/bin/zanto-desktop");
    // The old version is judged by its data alone; the new one must have both its data and its
    // program.
    const bool old_version = after == now;
    const bool new_version = after == "next data" && program == "next";
    EXPECT_TRUE(old_version || new_version) << after << " / " << program;
    // The next installation finds its way past whatever was left.
    auto again = install_package("3.0.0", zip(program_package("third", "third data")));
    // From the second pass on, 3.0.0 is already current when it is installed again, so
    // reinstalling the current version's name must work too.
    ASSERT_TRUE(again) << again.error().description;
    EXPECT_EQ(file_contents(location().root / "current/lib/data.txt"), "third data");
  }
}

// The test binary does not run from an install location, so nothing is found.
TEST(RunningInstallLocation, ATestBinaryIsNotAnInstalledProgram) {
  EXPECT_FALSE(running_install_location());
}

} // namespace
} // namespace fw::updater
