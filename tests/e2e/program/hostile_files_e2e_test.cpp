// The real program meeting hostile local files and folders at start-up: a window-state file
// that is a FIFO, absurdly large in what it says or in its size, and relative XDG folders.
#include "tests/e2e/program/program_test.h"
#include "tests/e2e/program/x_windows.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace zanto::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The window's size as xdotool sees it; nothing when it cannot be read.
std::optional<std::pair<int, int>> window_size(XWindowId window) {
  const auto geometry = xdotool_geometry("getwindowgeometry --shell " + std::to_string(window));
  if (!geometry)
    return std::nullopt;
  return std::pair{geometry->at("WIDTH"), geometry->at("HEIGHT")};
}

// The session's screen, as run_session.sh starts Xvfb, and window "main" as it is made.
constexpr std::pair kScreen{1280, 800};
constexpr std::pair kMadeSize{1440, 900};

struct StateFile {
  const char* name;
  // Puts the hostile file in place.
  std::function<void(const fs::path& file)> make;
  // The size the main window must end up with.
  std::pair<int, int> size;
};

void PrintTo(const StateFile& state, std::ostream* out) {
  *out << state.name;
}

std::string saved_main(double width, double height) {
  return R"({"main": {"width": )" + std::to_string(width) + R"(, "height": )" +
         std::to_string(height) + R"(, "x": 0, "y": 0, "maximized": false, "visible": true,)"
         R"( "decorated": true, "fullscreen": false}})";
}

class HostileStateFileTest : public ProgramTest, public ::testing::WithParamInterface<StateFile> {};

// The saved state is a convenience: whatever the file is, the program starts, the loader runs
// and the window gets either the size it is made with or a saved size cut to the screen.
TEST_P(HostileStateFileTest, NeitherStopsNorWrecksStartUp) {
  const auto state = folders->root() / "config" / ZANTO_E2E_APP_IDENTIFIER / ".window-state.json";
  fs::create_directories(state.parent_path());
  GetParam().make(state);

  auto web_app = start_web_app();
  auto program = start_program();
  ASSERT_TRUE(web_app.wait_report("loaded", 60s)) << "the loader never opened the web app";

  XWindowId main = 0;
  ASSERT_TRUE(wait_until([&] { return (main = shown_window_of(program.pid())) != 0; }, 30s))
      << "window main was never shown";
  const auto size = window_size(main);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(
    WindowState, HostileStateFileTest,
    ::testing::Values(
        StateFile{"Fifo",
                  [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
                  kMadeSize},
        StateFile{"SizeOf100000",
                  [](const fs::path& file) { std::ofstream(file) << saved_main(1e5, 1e5); },
                  kScreen},
        StateFile{"SizeOf1e9",
                  [](const fs::path& file) { std::ofstream(file) << saved_main(1e9, 1e9); },
                  kScreen},
        // Valid, but 100 MB: not read at all, so the window keeps the size it is made with
        // rather than the saved one.
        StateFile{"Of100MB",
                  [](const fs::path& file) {
                    std::ofstream out(file);
                    out << saved_main(1000, 700);
                    const std::string spaces(1 << 20, ' ');
                    for (int mebibyte = 0; mebibyte < 100; ++mebibyte)
                      out << spaces;
                  },
                  kMadeSize}),
    [](const auto& info) { return std::string(info.param.name); });

// Everything below `folder`, as paths relative to it.
std::set<std::string> tree_of(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error))
    names.insert(fs::relative(it->path(), folder).string());
  return names;
}

// Relative XDG values count as unset: the program's own files and the web engine's storage and
// caches all go under $HOME, never under the working directory.
TEST_F(ProgramTest, RelativeXdgFoldersPutNothingUnderTheWorkingDirectory) {
  const auto scratch = folders->root() / "scratch";
  const auto home = folders->root() / "home";
  fs::create_directories(scratch);
  fs::create_directories(home);

  auto web_app = start_web_app();
  ChildOptions options{.pipes = ChildPipes::Inherit,
                       .environment = {{"HOME", home.string()},
                                       {"XDG_CONFIG_HOME", "relative-config"},
                                       {"XDG_DATA_HOME", "relative-data"},
                                       {"XDG_CACHE_HOME", "relative-cache"},
                                       {"XDG_STATE_HOME", "relative-state"}},
                       .working_directory = scratch.string()};
  auto program = ChildProcess::spawn({program_path()}, options);
  ASSERT_TRUE(program) << program.error();
  ASSERT_TRUE(web_app.wait_report("loaded", 60s)) << "the loader never opened the web app";
  ASSERT_TRUE(web_app.wait_report("listening", 30s));
  EXPECT_TRUE(wait_until([&] { return fs::exists(home / ".cache" / "zanto-desktop"); }, 30s))
      << "the engine's cache is not under $HOME/.cache; $HOME holds "
      << ::testing::PrintToString(tree_of(home));

  EXPECT_EQ(tree_of(scratch), std::set<std::string>{});
}

} // namespace
} // namespace zanto::test
