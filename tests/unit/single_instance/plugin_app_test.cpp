// Both plug-ins inside a real (headless) application, one process per launch.

#include "tests/unit/single_instance/child_process.h"
#include "tests/unit/single_instance/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fw {
namespace {

using nlohmann::json;
using test::ChildProcess;

class PluginAppTest : public ::testing::Test {
protected:
  std::unique_ptr<ChildProcess> launch(const std::vector<std::string>& args,
                                       const std::string& working_directory = {}) {
    return std::make_unique<ChildProcess>(
        PLUGIN_APP, args,
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime_.path().string()}},
        working_directory);
  }

  static json payload_after(ChildProcess& app, const std::string& kind) {
    auto line = app.read_line();
    EXPECT_TRUE(line && line->starts_with(kind + " ")) << line.value_or("<no line>");
    if (!line || !line->starts_with(kind + " "))
      return nullptr;
    return json::parse(line->substr(kind.size() + 1));
  }

  test::TempFolder runtime_;
  test::TempFolder work_;
};

TEST_F(PluginAppTest, LaterLaunchesReachTheRunningAppOnItsMainThreadWithTheirLinks) {
  auto running = launch({"zanto-desktop://start"});
  EXPECT_EQ(payload_after(*running, "ready"), json({"zanto-desktop://start"}));

  auto with_link = launch({"x", "ZANTO-DESKTOP://open?path=/a"}, work_.path().string());
  EXPECT_EQ(with_link->wait(), 0);
  EXPECT_EQ(with_link->read_line(), std::nullopt) << "a later launch never gets to set up";
  auto second = payload_after(*running, "second-instance");
  EXPECT_EQ(second["args"], json({PLUGIN_APP, "x", "ZANTO-DESKTOP://open?path=/a"}));
  EXPECT_EQ(second["cwd"], work_.path().string());
  EXPECT_EQ(second["on_main_thread"], true);
  EXPECT_EQ(payload_after(*running, "deep-link"), json({"zanto-desktop://open?path=/a"}));

  // No link: the callback runs, but no batch is delivered.
  auto without_link = launch({"plain"});
  EXPECT_EQ(without_link->wait(), 0);
  EXPECT_EQ(payload_after(*running, "second-instance")["args"], json({PLUGIN_APP, "plain"}));
  auto last = launch({"zanto-desktop://last"});
  EXPECT_EQ(last->wait(), 0);
  payload_after(*running, "second-instance");
  EXPECT_EQ(payload_after(*running, "deep-link"), json({"zanto-desktop://last"}));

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
