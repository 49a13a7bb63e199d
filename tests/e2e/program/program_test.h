#pragma once

// What every test of the real program shares: the fixture web app's origin, the program and its
// folders, and polling for what another process changes.

#include "tests/e2e/program/program_session.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zanto::test {

using Origin = FixtureOrigin;

// The build must point the web app at the fixture: http://127.0.0.2:PORT.
std::optional<Origin> fixture_origin();

// What `command` prints on its standard output (a shell runs it).
std::string capture(const std::string& command);

// What xdotool prints for `arguments` that end in "getwindowgeometry --shell" ("getwindowgeometry
// --shell ID", or a search chained to it): {"X","Y","WIDTH","HEIGHT"}; nothing when it names no
// window.
std::optional<std::map<std::string, int>> xdotool_geometry(const std::string& arguments);

// How much of the screen shows exactly `colour` ("rgb(R,G,B)"), from a fresh capture of the
// root window into `shot`: a share of the whole and a count of pixels (both 0 when the capture
// fails).
struct ScreenColour {
  double share = 0;
  double pixels = 0;
};
ScreenColour screen_colour(const std::string& colour, const std::filesystem::path& shot);

// Saves a state for window "main" that the program's next start restores. A window smaller than
// the test screen (1280x800) keeps its saved place; a larger one is fitted to the monitor.
void save_main_window_state(const std::filesystem::path& app_config, int x, int y, int width,
                            int height);

// Other processes change things with nothing to wait on, so this polls; true as soon as `done`
// holds, false when `limit` passes first.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit);

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override;

  std::string origin_url() const {
    return "http://" + origin.host + ":" + std::to_string(origin.port);
  }

  // A part that does not start ends the test at once (gtest reports the exception as the
  // failure) instead of leaving it to wait for reports that can never come.
  FixtureWebApp start_web_app(const std::vector<std::string>& extra = {});
  ChildProcess start_program(const std::vector<std::string>& args = {});

  Origin origin;
  std::optional<ProgramFolders> folders;
};

} // namespace zanto::test
