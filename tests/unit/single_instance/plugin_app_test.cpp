// Both plug-ins inside a real (headless) application, one process per launch.

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fw {
namespace {

using nlohmann::json;
using zanto::test::ChildProcess;

// Each test gets its own runtime folder as XDG_RUNTIME_DIR, so the running app's socket and lock
// are not shared between tests. It also gets a separate work folder that serves as a later
// launch's working directory.
class PluginAppTest : public ::testing::Test {
protected:
  // Launches plugin_app as a separate process with argv[0] set to PLUGIN_APP, so the args a
  // running app reports always begin with that path.
  std::unique_ptr<ChildProcess> launch(const std::vector<std::string>& args,
                                       const std::string& working_directory = {}) {
    std::vector<std::string> argv{PLUGIN_APP};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(
        ChildProcess::spawn(argv, {.environment = {{"XDG_RUNTIME_DIR", runtime_.path().string()}},
                                   .working_directory = working_directory})
            .value());
  }

  // Reads one line and checks it starts with the kind and a space, as in "ready [...]". It returns
  // the JSON after that prefix, or null on a missing or wrong line, so the caller's comparison
  // fails too.
  static json payload_after(ChildProcess& app, const std::string& kind) {
    auto line = app.read_line();
    EXPECT_TRUE(line && line->starts_with(kind + " ")) << line.value_or("<no line>");
    if (!line || !line->starts_with(kind + " "))
      return nullptr;
    return json::parse(line->substr(kind.size() + 1));
  }

  zanto::test::TempDir runtime_ = zanto::test::TempDir::create().value();
  zanto::test::TempDir work_ = zanto::test::TempDir::create().value();
};

TEST_F(PluginAppTest, LaterLaunchesReachTheRunningAppOnItsMainThreadWithTheirLinks) {
  auto running = launch({"zanto-desktop://start"});
  EXPECT_EQ(payload_after(*running, "ready"), json({"zanto-desktop://start"}));

  auto with_link = launch({"x", "ZANTO-DESKTOP://open?path=/a"}, work_.path().string());
  EXPECT_EQ(with_link->wait(), 0);
  // The later launch ends inside initialize(), before setup could print "ready", so its output is
  // empty.
  EXPECT_FALSE(with_link->read_line()) << "a later launch never gets to set up";
  auto second = payload_after(*running, "second-instance");
  EXPECT_EQ(second["args"], json({PLUGIN_APP, "x", "ZANTO-DESKTOP://open?path=/a"}));
  EXPECT_EQ(second["cwd"], work_.path().string());
  // The running app reports whether the callback ran on the thread that called main.
  EXPECT_EQ(second["on_main_thread"], true);
  EXPECT_EQ(payload_after(*running, "deep-link"), json({"zanto-desktop://open?path=/a"}));

  // No link: the callback runs, but no batch is delivered.
  auto without_link = launch({"plain"});
  EXPECT_EQ(without_link->wait(), 0);
  EXPECT_EQ(payload_after(*running, "second-instance")["args"], json({PLUGIN_APP, "plain"}));
  auto last = launch({"zanto-desktop://last"});
  EXPECT_EQ(last->wait(), 0);
  // If the plain launch had delivered a batch, that "deep-link" line would be read here instead of
  // this "second-instance" line.
  payload_after(*running, "second-instance");
  EXPECT_EQ(payload_after(*running, "deep-link"), json({"zanto-desktop://last"}));

  // Closing standard input ends the app's reader thread, which calls app.exit(0).
  running->close_input();
  EXPECT_EQ(running->wait(), 0);
}

TEST_F(PluginAppTest, StartsWithoutLinksAsNull) {
  auto running = launch({"--hidden"});
  EXPECT_EQ(payload_after(*running, "ready"), json());
  running->close_input();
  EXPECT_EQ(running->wait(), 0);
}

} // namespace
} // namespace fw
