// settings.json in the running program: close requests of window "main", Quick Ask losing the
// focus, and the command "set_keep_in_background" from the right and the wrong callers.
#include "src/base/web_app_origin.h"
#include "src/settings/settings.h"
#include "tests/integration/support/running_app.h"
#include "tests/integration/support/web_app.h"
#include "tests/integration/support/windows.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace zanto::testing {
namespace {

namespace fs = std::filesystem;

// The address Quick Ask is shown at in these tests; it is a page on the framework's local origin,
// not on the web-app origin.
const std::string kQuickAskPage = "app://localhost/quick-ask.html";
// The exact bytes set_keep_in_background writes for false: "{", a newline, two spaces, the
// 18-character quoted key, ": ", "false", a newline and "}" make 31 bytes, the size checked
// further down.
const std::string kWrittenFalse = "{\n  \"keepInBackground\": false\n}";

// The roaming folder is created first because the stream does not create folders; binary mode
// writes the content byte for byte.
void write_settings(const RunningApp& running, const std::string& content) {
  fs::create_directories(running.roaming());
  std::ofstream(running.roaming() / "settings.json", std::ios::binary) << content;
}

// Answers nullopt when the file cannot be opened, so a missing file stays distinct from an empty
// one; otherwise it answers the whole content unchanged.
std::optional<std::string> settings_file(const RunningApp& running) {
  std::ifstream in(running.roaming() / "settings.json", std::ios::binary);
  if (!in)
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A close that is let through ends the program with 0: the hidden Quick Ask bar and the tray
// would otherwise keep running a program that has nothing left to show.
TEST(CloseOfMain, HidesTheWindowUnlessTheSettingSaysFalseThenEndsTheProgram) {
  // `hides` is what request_close must answer: true when the close is held back and the window
  // only hidden.
  struct Case {
    std::string what;
    std::optional<std::string> content; // nothing: no file
    bool hides;
  };
  // Only a file that is valid JSON, has no byte-order mark and holds keepInBackground once, as the
  // boolean false, lets the close through; a string, a repeated key, a mark or a cut-off file all
  // count as true.
  const std::vector<Case> cases = {
      {"no settings file", std::nullopt, true},
      {"false", kWrittenFalse, false},
      {"false among other keys", R"({"theme":"dark","keepInBackground":false,"n":[1]})", false},
      {"true", "{\n  \"keepInBackground\": true\n}", true},
      {"string \"false\"", R"({"keepInBackground":"false"})", true},
      {"key twice", R"({"keepInBackground":false,"keepInBackground":false})", true},
      {"byte-order mark", "\xEF\xBB\xBF" + kWrittenFalse, true},
      {"cut short", "{\"keepInBackground\": fa", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new program per case, since a close that is let through ends the program.
    RunningApp running;
    if (c.content)
      write_settings(running, *c.content);
    EXPECT_EQ(running.page().request_close("main"), c.hides);
    // Let through: the program has ended with 0, and stop(7) still answers that 0 rather than the
    // 7 it was given.
    if (!c.hides) {
      EXPECT_EQ(running.page().exit_code(), 0);
      EXPECT_EQ(running.stop(7), 0);
      continue;
    }
    // No exit code yet: the program is still running with main hidden.
    EXPECT_FALSE(running.page().exit_code());
    const auto main = running.page().window("main");
    EXPECT_TRUE(main.exists);
    EXPECT_FALSE(main.visible);
    EXPECT_EQ(main.url, kLoader) << "the hidden window keeps its page";
    // Still equal to what was written, or still absent when no file was written.
    EXPECT_EQ(settings_file(running), c.content) << "reading never touches the file";
  }
}

TEST(CloseOfMain, HidesWhenTheSettingsFolderCannotBeResolved) {
  RunningApp running;
  // The file does say false, but once XDG_CONFIG_HOME is unset it cannot be found, and the close
  // falls back to hiding.
  write_settings(running, kWrittenFalse);
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_TRUE(running.page().request_close("main"));
  EXPECT_TRUE(running.page().window("main").exists);
  EXPECT_FALSE(running.page().window("main").visible);
}

// A file of 100 MB once held the window for seconds on each read and took hundreds of MB: now it
// is not read at all and counts as unreadable, for the close request and for app_info alike.
TEST(CloseOfMain, AHugeSettingsFileIsNotReadAndCountsAsTrue) {
  RunningApp running;
  fs::create_directories(running.roaming());
  {
    std::ofstream file(running.roaming() / "settings.json", std::ios::binary);
    file << kWrittenFalse;
    // 1 << 20 is 1,048,576 spaces; written 100 times after the 31 bytes of false, the file stays
    // valid JSON of about 100 MiB.
    const std::string spaces(1 << 20, ' ');
    for (int mebibyte = 0; mebibyte < 100; ++mebibyte)
      file << spaces;
  }
  // The call must come from a web-app page, since that is where app_info is allowed.
  running.page().force_url("main", web_app("/settings"));
  auto info = running.page().call("main", "app_info", fw::Json::object());
  ASSERT_TRUE(info.ok) << info.value.dump();
  EXPECT_EQ(info.value["keepInBackground"], true);
  EXPECT_TRUE(running.page().request_close("main"));
  EXPECT_TRUE(running.page().window("main").exists);
}

TEST(QuickAskWindow, HidesWhenItLosesTheFocusAndClosesOnRequest) {
  RunningApp running;
  show_page(running.app(), "quick-ask", kQuickAskPage);
  // Quick Ask must be visible for a loss of focus to have anything to hide.
  ASSERT_TRUE(running.app().window("quick-ask").show());

  running.page().set_focused("quick-ask", true);
  EXPECT_TRUE(running.page().window("quick-ask").visible) << "gaining the focus does nothing";
  running.page().set_focused("main", false);
  EXPECT_TRUE(running.page().window("main").visible) << "main losing the focus does nothing";

  // Only Quick Ask losing the focus hides it, and it is hidden, not destroyed.
  running.page().set_focused("quick-ask", false);
  EXPECT_FALSE(running.page().window("quick-ask").visible);
  EXPECT_TRUE(running.page().window("quick-ask").exists);

  // A close request of Quick Ask is not intercepted, whatever the setting.
  EXPECT_FALSE(running.page().request_close("quick-ask"));
  // Quick Ask is destroyed, while main stays visible and the program goes on.
  EXPECT_FALSE(running.page().window("quick-ask").exists);
  EXPECT_TRUE(running.page().window("main").visible);
}

TEST(SetKeepInBackground, WritesTheSettingThatTheNextCloseObeys) {
  RunningApp running;
  // No roaming folder yet: the command has to create it before writing.
  ASSERT_FALSE(fs::exists(running.roaming()));
  running.page().force_url("main", web_app("/settings"));

  auto answer = running.page().call("main", "set_keep_in_background", {{"enabled", false}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(answer.value, fw::Json(nullptr));
  EXPECT_EQ(settings_file(running), kWrittenFalse);
  EXPECT_EQ(settings_file(running)->size(), 31u);

  answer = running.page().call("main", "set_keep_in_background", {{"enabled", true}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(settings_file(running), "{\n  \"keepInBackground\": true\n}");
  // After true, a close is held back again and main is only hidden.
  EXPECT_TRUE(running.page().request_close("main"));

  // Main is shown again because the close above hid it.
  running.app().window("main").show().value();
  answer = running.page().call("main", "set_keep_in_background", {{"enabled", false}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_FALSE(running.page().request_close("main"));
  EXPECT_EQ(running.stop(7), 0) << "the close ended the program";
}

// "untouched" is not JSON; it is still in the file at the end, so none of the refused calls wrote
// anything.
TEST(SetKeepInBackground, WrongCallersAndArgumentsLeaveTheFileAlone) {
  RunningApp running;
  write_settings(running, "untouched");
  show_page(running.app(), "quick-ask", kQuickAskPage);
  struct Case {
    std::string label;
    std::string url;
    fw::Json args;
    std::string rejection;
  };
  const std::string command = "set_keep_in_background";
  // The loader's refusal comes from the command's own guard. Another origin, plain http on the
  // web-app host and Quick Ask are refused by the permission list. A missing key is refused while
  // the arguments are read.
  const std::vector<Case> cases = {
      // The loader passes the permission check and is turned away by the guard.
      {"main", kLoader, {{"enabled", false}}, "Native commands are available only to Zanto"},
      {"main",
       "https://outside.example/settings",
       {{"enabled", false}},
       "Command set_keep_in_background not allowed by ACL"},
      {"main",
       "http://" + app_origin().host()->serialize() + "/settings",
       {{"enabled", false}},
       "Command set_keep_in_background not allowed by ACL"},
      {"quick-ask",
       kQuickAskPage,
       {{"enabled", false}},
       "Command set_keep_in_background not allowed by ACL"},
      {"main", web_app("/x"), fw::Json::object(),
       "invalid args `enabled` for command `set_keep_in_background`: command "
       "set_keep_in_background missing required key enabled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label + " " + c.url + " " + c.args.dump());
    // The caller is judged by the address its window shows, so each case sets it first.
    running.page().force_url(c.label, c.url);
    auto answer = running.page().call(c.label, command, c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, fw::Json(c.rejection));
  }
  // Only a real boolean is accepted: the string "false", 0 and null are all refused as invalid
  // arguments.
  for (const fw::Json& enabled : {fw::Json("false"), fw::Json(0), fw::Json(nullptr)}) {
    SCOPED_TRACE(enabled.dump());
    auto answer = running.page().call("main", command, {{"enabled", enabled}});
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.value.get<std::string>().starts_with(
        "invalid args `enabled` for command `set_keep_in_background`"))
        << answer.value.dump();
  }

  // Called from Quick Ask past the permission check, the guard refuses it.
  const auto quick_ask = caller_showing(running.app(), "quick-ask");
  // A direct call skips the permission check, so this reaches the guard, which refuses a caller
  // showing Quick Ask.
  auto refused = set_keep_in_background(quick_ask, running.app(), false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Native commands are available only to Zanto");

  EXPECT_EQ(settings_file(running), "untouched");
}

TEST(SetKeepInBackground, AnswersTheFailuresOfTheSettingsFolder) {
  RunningApp running;
  running.page().force_url("main", web_app("/settings"));

  // The folder's place is taken by a file.
  fs::create_directories(running.roaming().parent_path());
  // A plain file sits where the roaming folder belongs, so the folder cannot be made and saving
  // fails.
  std::ofstream(running.roaming()) << "a file";
  auto answer = running.page().call("main", "set_keep_in_background", {{"enabled", false}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Could not save settings");

  ::unsetenv("XDG_CONFIG_HOME");
  // A folder that cannot be found at all gets its own answer, distinct from a failed save.
  answer = running.page().call("main", "set_keep_in_background", {{"enabled", false}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Settings unavailable");
}

} // namespace
} // namespace zanto::testing
