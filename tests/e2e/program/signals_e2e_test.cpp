// The signals that ask the program to end: it ends in order, saving its window state, and a
// signal it was started ignoring stays ignored.
#include "tests/e2e/program/program_test.h"
#include "tests/e2e/program/x_windows.h"

#include <csignal>
#include <gtest/gtest.h>

namespace zanto::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 60s;

class Signals : public ProgramTest {
protected:
  // Hands the update scenario's page a command and waits for the `skip`-th answer of that name:
  // a round trip through the program's loop.
  bool answers(FixtureWebApp& app, const std::string& command, std::size_t skip) {
    return app.post("/control/action?name=" + command, kLimit) &&
           app.wait_report(command, kLimit, skip).has_value();
  }

  // The program's window, once it is shown.
  XWindowId window_of(const ChildProcess& program) {
    XWindowId window = 0;
    EXPECT_TRUE(wait_until([&] { return (window = shown_window_of(program.pid())) != 0; }, kLimit));
    return window;
  }

  // Waits (bounded) for the program to end and answers its status.
  std::optional<int> ended(ChildProcess& program) {
    if (!wait_until([&] { return has_ended(program.pid()); }, kLimit))
      return std::nullopt;
    auto status = program.wait();
    return status ? std::optional(*status) : std::nullopt;
  }
};

TEST_F(Signals, EachEndsTheProgramInOrderAndTheWindowComesBackWhereItWas) {
  struct Case {
    const char* name;
    int signal;
    XPosition placed;
  };
  const Case cases[] = {{"SIGTERM", SIGTERM, {123, 77}},
                        {"SIGINT", SIGINT, {64, 140}},
                        {"SIGHUP", SIGHUP, {210, 35}}};
  auto app = start_web_app({"--scenario", "update"});
  std::size_t round_trips = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Smaller than the screen, so the place the user gives it is kept as it is.
    save_main_window_state(folders->app_config(), 40, 30, 960, 640);
    auto program = start_program();
    const XWindowId window = window_of(program);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(move_to(window, c.placed));
    ASSERT_TRUE(wait_until([&] { return position_of(window) == c.placed; }, kLimit));
    ASSERT_TRUE(answers(app, "app_info", round_trips++));

    ASSERT_EQ(::kill(program.pid(), c.signal), 0);
    EXPECT_EQ(ended(program), 0) << "the program did not end in order";

    auto again = start_program();
    std::optional<XGeometry> reopened;
    EXPECT_TRUE(wait_until(
        [&] {
          const XWindowId shown = shown_window_of(again.pid());
          reopened = shown ? geometry_of(shown) : std::nullopt;
          return position_of(shown) == c.placed;
        },
        kLimit))
        << "the window came back at " << describe(reopened);
    ASSERT_TRUE(answers(app, "app_info", round_trips++));
    ASSERT_EQ(::kill(again.pid(), SIGTERM), 0);
    EXPECT_EQ(ended(again), 0);
  }
}

TEST_F(Signals, AHangupTheProgramWasStartedIgnoringStaysIgnored) {
  auto app = start_web_app({"--scenario", "update"});
  // As `nohup` starts it: the shell sets the disposition and the program inherits it.
  auto program = ChildProcess::spawn({"/bin/sh", "-c", "trap '' HUP; exec \"$0\"", program_path()},
                                     ChildPipes::Inherit);
  ASSERT_TRUE(program) << program.error();
  ASSERT_NE(window_of(*program), 0u);
  ASSERT_TRUE(answers(app, "app_info", 0));

  ASSERT_EQ(::kill(program->pid(), SIGHUP), 0);
  // The loop still answers after the hangup, and the program runs on.
  EXPECT_TRUE(answers(app, "app_info", 1));
  EXPECT_FALSE(has_ended(program->pid()));
  ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
  EXPECT_EQ(ended(*program), 0);
}

} // namespace
} // namespace zanto::test
