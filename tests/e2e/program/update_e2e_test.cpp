// Self-update as a user meets it: the program installed by the project's install step into a
// temporary prefix, started from PREFIX/bin/zanto-desktop, updated from a local HTTPS release
// server whose packages are packed as the `linux-package` target packs them and signed with
// Debian's minisign.
#include "tests/e2e/program/program_test.h"
#include "tests/e2e/program/x_windows.h"
#include "tests/fixtures/servers/folder_snapshot.h"
#include "tests/support/file_contents.h"
#include "tests/support/run_and_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/updater/minisign_tool.h"
#include "tests/unit/updater/release_fixture.h"
#include "tests/unit/updater/zip_builder.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <ostream>
#include <memory>
#include <set>

namespace zanto::test {
namespace {

namespace fs = std::filesystem;
using fw::updater::testing::make_minisign_key_pair;
using fw::updater::testing::make_zip;
using fw::updater::testing::minisign_sign;
using fw::updater::testing::MinisignKeyPair;
using fw::updater::testing::ReleaseFixture;
using fw::updater::testing::SignatureForm;
using fw::updater::testing::ZipItem;

constexpr auto kStart = std::chrono::seconds(90);
constexpr auto kAnswer = std::chrono::seconds(60);
const std::string kOldVersion = "1.0.0";
const std::string kNewVersion = "9.0.0";
const std::string kCouldNotInstall = "Update could not be installed. Zanto will keep running.";

// The newer release every test offers: the installed program's own binary with a test-version
// file naming kNewVersion, packed by the script the `linux-package` target runs, and signed.
struct NewRelease {
  TempDir folder;
  MinisignKeyPair keys;
  MinisignKeyPair other_keys;
  std::string package;
  std::string signature;

  static std::expected<NewRelease, std::string> make() {
    auto folder = TempDir::create();
    if (!folder)
      return std::unexpected(folder.error());
    const fs::path tree = folder->path() / "tree";
    fs::create_directories(tree / "bin");
    fs::copy_file(fs::path(ZANTO_E2E_BUILD_DIR) / "version-tree/bin/zanto-desktop",
                  tree / "bin/zanto-desktop");
    std::ofstream(tree / "bin/zanto-desktop.test-version") << kNewVersion << "\n";
    const fs::path zip = folder->path() / "package.zip";
    const auto packed =
        run_and_capture({ZANTO_E2E_PYTHON,
                         std::string(ZANTO_E2E_REPOSITORY) + "/scripts/pack_linux_package.py",
                         tree.string(), zip.string()},
                        {}, std::chrono::seconds(120));
    if (packed.exit_code != 0)
      return std::unexpected("packing failed: " + packed.standard_output +
                             packed.standard_error);
    auto keys = make_minisign_key_pair(folder->path(), "release");
    if (!keys)
      return std::unexpected(keys.error());
    auto other = make_minisign_key_pair(folder->path(), "other");
    if (!other)
      return std::unexpected(other.error());
    std::string package = file_contents(zip);
    auto signature = minisign_sign(*keys, folder->path(), package, SignatureForm::Prehashed,
                                   "timestamp:1\tversion:" + kNewVersion);
    if (!signature)
      return std::unexpected(signature.error());
    return NewRelease{std::move(*folder), std::move(*keys), std::move(*other), std::move(package),
                      std::move(*signature)};
  }
};

// The pipes and sockets `pid` holds beyond its standard streams, by kernel identity
// ("socket:[123]"): one that is still open after an exec was not close-on-exec.
std::set<std::string> held_channels(pid_t pid) {
  std::set<std::string> channels;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (std::stoi(entry.path().filename().string()) <= 2)
      continue;
    const auto target = fs::read_symlink(entry.path(), error).string();
    if (target.starts_with("socket:[") || target.starts_with("pipe:["))
      channels.insert(target);
  }
  return channels;
}

// The entries that differ between two snapshots, for a readable failure.
std::string differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  std::string out;
  for (const auto& [name, entry] : before) {
    const auto found = after.find(name);
    if (found == after.end())
      out += "removed " + name + "\n";
    else if (found->second != entry)
      out += "changed " + name + "\n";
  }
  for (const auto& [name, entry] : after)
    if (!before.contains(name))
      out += "added " + name + "\n";
  return out;
}

class InstalledUpdate : public ProgramTest {
protected:
  static void SetUpTestSuite() {
    auto made = NewRelease::make();
    if (!made)
      release_error_ = made.error();
    else
      new_release_ = std::make_unique<NewRelease>(std::move(*made));
  }
  static void TearDownTestSuite() { new_release_.reset(); }

  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(new_release_) << release_error_;
    auto server = ReleaseFixture::start();
    ASSERT_TRUE(server) << server.error();
    server_.emplace(std::move(*server));
    auto scratch = TempDir::create();
    ASSERT_TRUE(scratch) << scratch.error();
    scratch_.emplace(std::move(*scratch));
    prefix_ = scratch_->path() / "prefix";
    // The user's install step, as README.md gives it.
    const auto installed =
        run_and_capture({ZANTO_E2E_CMAKE, "--install", ZANTO_E2E_BUILD_DIR, "--prefix",
                         prefix_.string()},
                        {{"DESTDIR", ""}}, std::chrono::seconds(120));
    ASSERT_EQ(installed.exit_code, 0) << installed.standard_output << installed.standard_error;
    ASSERT_EQ(fs::read_symlink(root() / "current"), kOldVersion);
  }

  fs::path root() const { return prefix_ / "lib/zanto-desktop"; }
  fs::path entry_point() const { return prefix_ / "bin/zanto-desktop"; }

  void publish(const std::string& package, const std::string& signature) {
    const auto published = server_->publish(kNewVersion, package, signature);
    ASSERT_TRUE(published) << published.error();
  }

  // The installed program, started as a user starts it, with the updater pointed at the release
  // server; `extra` adds to (or, with an empty value, removes from) its environment.
  ChildProcess start_installed(const std::map<std::string, std::string>& extra = {},
                               const std::vector<std::string>& args = {}) {
    auto environment = server_->updater_environment(new_release_->keys);
    environment["FW_TEST_UPDATER_KILL_AFTER"] = "";
    for (const auto& [name, value] : extra)
      environment[name] = value;
    std::vector<std::string> argv{entry_point().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto program = ChildProcess::spawn(
        argv, ChildOptions{.pipes = ChildPipes::Inherit, .environment = environment});
    if (!program)
      throw std::runtime_error(program.error());
    return std::move(*program);
  }

  // Hands the page a command to run and waits for its answer, the `skip`-th of that name.
  fw::Json run(FixtureWebApp& app, const std::string& command, std::size_t skip = 0) {
    if (!app.post("/control/action?name=" + command, kAnswer))
      throw std::runtime_error("the fixture did not take the action " + command);
    auto answer = app.wait_report(command, kAnswer, skip);
    if (!answer)
      throw std::runtime_error("no answer to " + command);
    return (*answer)["value"];
  }

  // The version the `skip`-th page load's app_info answered.
  std::string started_version(FixtureWebApp& app, std::size_t skip) {
    auto started = app.wait_report("started", kStart, skip);
    if (!started) {
      std::string seen;
      for (const auto& line : app.lines)
        seen += line.dump() + "\n";
      throw std::runtime_error("page load " + std::to_string(skip + 1) +
                               " did not start; the web app saw:\n" + seen);
    }
    const auto& answer = (*started)["value"];
    if (!answer.value("ok", false))
      throw std::runtime_error("app_info failed: " + answer.dump());
    return answer["value"].value("version", "");
  }

  static std::unique_ptr<NewRelease> new_release_;
  static std::string release_error_;
  std::optional<ReleaseFixture> server_;
  std::optional<TempDir> scratch_;
  fs::path prefix_;
};

std::unique_ptr<NewRelease> InstalledUpdate::new_release_;
std::string InstalledUpdate::release_error_;

TEST_F(InstalledUpdate, TheInstalledProgramUpdatesItselfAndRestartsAsTheNewVersion) {
  const std::string old_program = file_contents(root() / kOldVersion / "bin/zanto-desktop");
  publish(new_release_->package, new_release_->signature);
  auto app = start_web_app({"--scenario", "update"});
  // Smaller than the screen, so the place the user gives it is kept as it is.
  save_main_window_state(folders->app_config(), 40, 30, 960, 640);
  auto program = start_installed();
  ASSERT_EQ(started_version(app, 0), kOldVersion);
  const fs::path proc = "/proc/" + std::to_string(program.pid());
  const std::string command_line = file_contents(proc / "cmdline");
  // The user has moved the window; the update must not lose that. (Its size cannot be changed
  // from outside here: without a window manager GTK puts its own size back.)
  XWindowId window = 0;
  ASSERT_TRUE(wait_until([&] { return (window = shown_window_of(program.pid())) != 0; }, kAnswer));
  const XPosition placed{137, 91};
  ASSERT_TRUE(move_to(window, placed));
  ASSERT_TRUE(wait_until([&] { return position_of(window) == placed; }, kAnswer));
  // A round trip through the program's loop, which has seen the move by then.
  EXPECT_EQ(run(app, "app_info")["value"].value("version", ""), kOldVersion);

  const auto check = run(app, "update_check");
  ASSERT_TRUE(check.value("ok", false)) << check;
  EXPECT_EQ(check["value"], (fw::Json{{"available", true}, {"version", kNewVersion}}));
  const auto ready = app.wait_report("update-ready", kAnswer);
  ASSERT_TRUE(ready) << "no zanto:update-ready";
  EXPECT_EQ((*ready)["value"], (fw::Json{{"version", kNewVersion}}));

  const auto old_channels = held_channels(program.pid());
  ASSERT_FALSE(old_channels.empty());
  // Zombies count too: the new version waits for its old self's helpers.
  const auto helpers = [&] {
    return std::pair{descendants_named(program.pid(), "WebKitWebProces").size(),
                     descendants_named(program.pid(), "WebKitNetworkPr").size()};
  };
  const auto helpers_before = helpers();
  ASSERT_TRUE(app.post("/control/action?name=update_install", kAnswer));
  // The same process, replaced by the new version: its page starts again and answers.
  ASSERT_EQ(started_version(app, 1), kNewVersion);
  std::vector<std::string> kept;
  std::ranges::set_intersection(old_channels, held_channels(program.pid()),
                                std::back_inserter(kept));
  EXPECT_TRUE(kept.empty()) << "pipes or sockets of the old process survived the exec: "
                            << testing::PrintToString(kept);
  EXPECT_FALSE(app.wait_report("update_install", std::chrono::seconds(0)))
      << "update_install answered instead of restarting";
  EXPECT_FALSE(has_ended(program.pid()));
  EXPECT_EQ(fs::canonical(proc / "exe"), fs::canonical(root() / kNewVersion / "bin/zanto-desktop"));
  EXPECT_EQ(file_contents(proc / "cmdline"), command_line) << "started again as the user started it";
  EXPECT_EQ(run(app, "app_info", 1)["value"].value("version", ""), kNewVersion);
  // The new version opens where the old one was: the old one saved its window state on its way
  // out.
  std::optional<XGeometry> reopened;
  EXPECT_TRUE(wait_until(
      [&] {
        const XWindowId shown = shown_window_of(program.pid());
        reopened = shown ? geometry_of(shown) : std::nullopt;
        return position_of(shown) == placed;
      },
      kAnswer))
      << "the new version opened at " << describe(reopened);
  // The old version's WebKit processes end with it and are waited for, not left as zombies.
  EXPECT_TRUE(wait_until([&] { return helpers() == helpers_before; }, kAnswer))
      << "web processes before " << helpers_before.first << ", now " << helpers().first
      << "; network processes before " << helpers_before.second << ", now " << helpers().second;
  // The new version holds the single-instance lock and socket: a later launch hands its link
  // over and ends.
  auto second = start_installed({}, {"zanto-desktop://open?path=%2Fhanded%2Fover"});
  ASSERT_TRUE(wait_until([&] { return has_ended(second.pid()); }, kAnswer))
      << "a second launch did not hand over to the updated program";
  EXPECT_EQ(second.wait().value_or(-1), 0);
  EXPECT_TRUE(app.wait_request("GET /handed/over", kAnswer));

  EXPECT_EQ(fs::read_symlink(root() / "current"), kNewVersion);
  EXPECT_FALSE(fs::exists(root() / kOldVersion)) << "the old version's files are gone";
  EXPECT_EQ(fs::read_symlink(entry_point()), "../lib/zanto-desktop/current/bin/zanto-desktop");
  EXPECT_EQ(file_contents(root() / kNewVersion / "bin/zanto-desktop"), old_program);
  EXPECT_EQ(file_contents(root() / kNewVersion / "bin/zanto-desktop.test-version"), kNewVersion + "\n");
  const auto mode = fs::status(root() / kNewVersion / "bin/zanto-desktop").permissions();
  EXPECT_NE(mode & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(mode & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
}

TEST_F(InstalledUpdate, ARefusedPackageLeavesEveryInstalledFileAsItWas) {
  std::string tampered = new_release_->package;
  tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 0x01);
  auto other_signature = minisign_sign(new_release_->other_keys, new_release_->folder.path(),
                                       new_release_->package, SignatureForm::Prehashed,
                                       std::nullopt);
  ASSERT_TRUE(other_signature) << other_signature.error();
  // Signed, but its program would not be executable once unpacked.
  auto not_executable =
      make_zip(new_release_->folder.path(), {{.name = "bin/", .kind = ZipItem::Kind::Folder,
                                               .mode = 0755},
                                              {.name = "bin/zanto-desktop", .content = "program",
                                               .mode = 0644}});
  ASSERT_TRUE(not_executable) << not_executable.error();
  auto not_executable_signature = minisign_sign(new_release_->keys, new_release_->folder.path(),
                                                *not_executable, SignatureForm::Legacy,
                                                std::nullopt);
  ASSERT_TRUE(not_executable_signature) << not_executable_signature.error();
  struct Case {
    const char* name;
    std::string package;
    std::string signature;
  };
  const std::vector<Case> cases = {
      {"a tampered package", tampered, new_release_->signature},
      {"a package signed with another key", new_release_->package, *other_signature},
      {"a package without an executable program", *not_executable, *not_executable_signature},
  };
  publish(cases[0].package, cases[0].signature);
  const auto before = folder_snapshot(prefix_);
  auto app = start_web_app({"--scenario", "update"});
  auto program = start_installed();
  ASSERT_EQ(started_version(app, 0), kOldVersion);
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const auto& c = cases[index];
    SCOPED_TRACE(c.name);
    publish(c.package, c.signature);
    const auto check = run(app, "update_check", index);
    ASSERT_EQ(check["value"], (fw::Json{{"available", true}, {"version", kNewVersion}}));
    const auto install = run(app, "update_install", index);
    EXPECT_EQ(install, (fw::Json{{"ok", false}, {"error", kCouldNotInstall}}));
    // Still running and answering, as the version it was.
    EXPECT_EQ(run(app, "app_info", index)["value"].value("version", ""), kOldVersion);
  }
  EXPECT_FALSE(has_ended(program.pid()));
  const auto after = folder_snapshot(prefix_);
  EXPECT_TRUE(before == after) << differences(before, after);
}

// An installation killed after each step of the version swap leaves a program that starts
// complete: the old version until `current` has been swapped, the new one from then on.
struct InterruptedCase {
  const char* step;
  const char* version_after;
};

void PrintTo(const InterruptedCase& c, std::ostream* out) {
  *out << "killed after " << c.step;
}

class InterruptedUpdate : public InstalledUpdate,
                          public ::testing::WithParamInterface<InterruptedCase> {};

TEST_P(InterruptedUpdate, TheProgramStartsAsOneCompleteVersion) {
  const auto& c = GetParam();
  const std::string program_bytes = file_contents(root() / kOldVersion / "bin/zanto-desktop");
  publish(new_release_->package, new_release_->signature);
  auto app = start_web_app({"--scenario", "update"});
  {
    auto program = start_installed({{"FW_TEST_UPDATER_KILL_AFTER", c.step}});
    ASSERT_EQ(started_version(app, 0), kOldVersion);
    ASSERT_EQ(run(app, "update_check")["value"].value("available", false), true);
    ASSERT_TRUE(app.post("/control/action?name=update_install", kAnswer));
    ASSERT_TRUE(wait_until([&] { return has_ended(program.pid()); }, kAnswer))
        << "the installation was not interrupted";
    const auto status = program.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 128 + SIGKILL);
  }

  auto program = start_installed();
  const std::string version = started_version(app, 1);
  EXPECT_EQ(version, c.version_after);
  // The folder `current` names holds that version, complete.
  const fs::path current = root() / fs::read_symlink(root() / "current");
  EXPECT_EQ(fs::canonical(entry_point()), fs::canonical(current / "bin/zanto-desktop"));
  EXPECT_EQ(file_contents(current / "bin/zanto-desktop"), program_bytes);
  if (version == kNewVersion)
    EXPECT_EQ(file_contents(current / "bin/zanto-desktop.test-version"), kNewVersion + "\n");
  else
    EXPECT_FALSE(fs::exists(current / "bin/zanto-desktop.test-version"));
}

INSTANTIATE_TEST_SUITE_P(EachStep, InterruptedUpdate,
                         ::testing::Values(InterruptedCase{"cleaned_leftovers", "1.0.0"},
                                           InterruptedCase{"tree_written", "1.0.0"},
                                           InterruptedCase{"tree_synced", "1.0.0"},
                                           InterruptedCase{"folder_renamed", "1.0.0"},
                                           InterruptedCase{"link_written", "1.0.0"},
                                           InterruptedCase{"link_swapped", "9.0.0"},
                                           InterruptedCase{"old_removed", "9.0.0"}),
                         [](const auto& info) { return std::string(info.param.step); });

} // namespace
} // namespace zanto::test
