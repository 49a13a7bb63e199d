/*
 * Shared steps for tests that drive the real program: starting the fixture web app and the program
 * from the fixture origin, reading xdotool and ImageMagick output through a shell, writing a saved
 * window state, and polling. SetUp must succeed before start_web_app is used, since it fills
 * `origin` and creates the private XDG folders the program inherits.
 */
#include "tests/e2e/program/program_test.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zanto::test {

std::optional<Origin> fixture_origin() {
  return built_fixture_origin();
}

std::string capture(const std::string& command) {
  std::string out;
  // A failed popen gives an empty string; output is gathered in 256-byte chunks until end of file.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe))
      out += buffer.data();
    pclose(pipe);
  }
  return out;
}

std::optional<std::map<std::string, int>> xdotool_geometry(const std::string& arguments) {
  const std::string out = capture("xdotool " + arguments + " 2>/dev/null");
  std::map<std::string, int> values;
  static const std::regex line(R"((X|Y|WIDTH|HEIGHT)=(-?\d+))");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
       ++it)
    values[(*it)[1]] = std::stoi((*it)[2]);
  // All four of X, Y, WIDTH and HEIGHT are required; output missing any of them, as when no window
  // matches, gives nullopt.
  if (values.size() != 4)
    return std::nullopt;
  return values;
}

ScreenColour screen_colour(const std::string& colour, const std::filesystem::path& shot) {
  capture("import -window root png:'" + shot.string() + "' 2>/dev/null");
  // Every pixel not exactly `colour` turns black and every matching one white, so the grey mean is
  // the matching share and mean*w*h the count; a quarter of a 1280x800 shot gives 0.25 and 256000.
  const std::string out = capture("convert '" + shot.string() + "' -fill black +opaque '" + colour +
                                  "' -fill white -opaque '" + colour +
                                  "' -colorspace gray -format '%[fx:mean] %[fx:mean*w*h]' info: "
                                  "2>/dev/null");
  ScreenColour seen;
  // When convert prints nothing, both reads fail and the fields keep their 0 defaults.
  std::istringstream(out) >> seen.share >> seen.pixels;
  return seen;
}

void save_main_window_state(const std::filesystem::path& app_config, int x, int y, int width,
                            int height) {
  std::filesystem::create_directories(app_config);
  std::ofstream(app_config / ".window-state.json")
      << R"({"main":{"width":)" << width << R"(,"height":)" << height << R"(,"x":)" << x
      << R"(,"y":)" << y
      << R"(,"maximized":false,"visible":true,"decorated":true,"fullscreen":false}})";
}

bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // `done` is checked before the deadline, so it runs at least once even with a zero limit, and a
  // success found on the last poll still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void ProgramTest::SetUp() {
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_FAIL() << "needs tests/e2e/run_session.sh (a display and a session bus)";
  auto found = fixture_origin();
  if (!found)
    GTEST_FAIL() << "the program was built for " << built_web_app_url()
                 << "; configure with -DZANTO_WEB_APP_URL=http://127.0.0.2:47813";
  // GTEST_FAIL returns from SetUp, so after a failure `origin` stays unset and no folders are
  // made.
  origin = *found;
  folders.emplace();
}

FixtureWebApp ProgramTest::start_web_app(const std::vector<std::string>& extra) {
  auto app = FixtureWebApp::start(origin.host, origin.port, extra);
  if (!app)
    throw std::runtime_error(app.error());
  return std::move(*app);
}

ChildProcess ProgramTest::start_program(const std::vector<std::string>& args) {
  return start_program_process(args);
}

} // namespace zanto::test
