/*
 * Tests turning a scheme-handler entry into desktop entry text and registering it.
 * desktop_entry_text renders the file or refuses entries it cannot express.
 * register_scheme_handler writes that text into an applications folder, then runs one xdg-mime
 * default command per scheme through a runner that can be replaced. run_command runs an argv, and
 * the last test uses the real xdg-mime with XDG homes inside a temporary folder.
 */
#include "framework/plugins/deep_link/desktop_registration.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fw::deep_link {
namespace {

namespace fs = std::filesystem;

using zanto::test::file_contents;
using zanto::test::TempDir;

// An entry with no icon, hidden from menus, with two schemes; the tests change only the executable
// or the field they are about.
SchemeHandlerEntry entry_for(fs::path executable) {
  return {"test.app", "Test App", std::move(executable), {"zanto-desktop", "other-app"}, "", false};
}

// Exec ends in %u so the link arrives as a single argument, and NoDisplay=true hides the entry.
// MimeType names one x-scheme-handler type per scheme, each closed by a semicolon.
TEST(DesktopRegistration, WritesAHiddenHandlerEntryForEveryScheme) {
  auto text = desktop_entry_text(entry_for("/opt/test/bin/app"));
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, "[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Test App\n"
                   "Exec=/opt/test/bin/app %u\n"
                   "Terminal=false\n"
                   "NoDisplay=true\n"
                   "MimeType=x-scheme-handler/zanto-desktop;x-scheme-handler/other-app;\n");
}

TEST(DesktopRegistration, AShownEntryCarriesItsIconAndStaysInTheMenus) {
  auto entry = entry_for("/opt/test/bin/app");
  // A single backslash in the icon path is written doubled in the file, as the format's value
  // escaping requires.
  entry.icon = R"(/opt/My\Icons/app.png)";
  entry.shown_in_menus = true;
  auto text = desktop_entry_text(entry);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, "[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Test App\n"
                   "Exec=/opt/test/bin/app %u\n"
                   "Icon=/opt/My\\\\Icons/app.png\n"
                   "Terminal=false\n"
                   "MimeType=x-scheme-handler/zanto-desktop;x-scheme-handler/other-app;\n");
  // A newline would start a new key line, here a second Exec, so the entry is refused rather than
  // written.
  entry.icon = "app\nExec=evil";
  EXPECT_FALSE(desktop_entry_text(entry));
}

TEST(DesktopRegistration, QuotesTheExecutableTheWayTheDesktopEntryFormatNeeds) {
  struct Case {
    const char* executable;
    const char* exec_line;
  };
  const Case cases[] = {
      {"/opt/My App/app", R"(Exec="/opt/My App/app" %u)"},
      {"/opt/100%/app", R"(Exec=/opt/100%%/app %u)"},
      // Quoting escapes `$` and `\`; the value's own escaping then doubles each backslash.
      {"/opt/a$b/app", R"(Exec="/opt/a\\$b/app" %u)"},
      {R"(/opt/back\slash/app)", R"(Exec="/opt/back\\\\slash/app" %u)"},
      {R"(/opt/"q"/app)", R"(Exec="/opt/\\"q\\"/app" %u)"},
  };
  for (const auto& c : cases) {
    auto text = desktop_entry_text(entry_for(c.executable));
    ASSERT_TRUE(text) << c.executable;
    EXPECT_NE(text->find(std::string(c.exec_line) + "\n"), std::string::npos)
        << c.executable << "\n"
        << *text;
  }
}

TEST(DesktopRegistration, RefusesEntriesThatCannotBeWritten) {
  auto relative = entry_for("bin/app");
  auto no_schemes = entry_for("/opt/app");
  no_schemes.schemes.clear();
  auto two_line_name = entry_for("/opt/app");
  two_line_name.display_name = "Test\nApp";
  // A relative executable, an empty scheme list and a name spanning two lines are each refused.
  for (const auto& entry : {relative, no_schemes, two_line_name})
    EXPECT_FALSE(desktop_entry_text(entry));
}

TEST(DesktopRegistration, WritesTheFileThenMakesItTheDefaultForEachScheme) {
  auto temp = TempDir::create().value();
  // This folder does not exist yet, so the call has to create it before writing.
  const auto applications = temp.path() / "data/applications";
  std::vector<std::vector<std::string>> commands;
  auto written = register_scheme_handler(entry_for("/opt/test/bin/app"), applications,
                                         [&](const std::vector<std::string>& argv) -> Result<> {
                                           commands.push_back(argv);
                                           return {};
                                         });
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(*written, applications / "test.app-url-handler.desktop");
  EXPECT_EQ(file_contents(*written), *desktop_entry_text(entry_for("/opt/test/bin/app")));
  // There is one xdg-mime default command per scheme, in the entry's scheme order, and each names
  // the file written above.
  EXPECT_EQ(
      commands,
      (std::vector<std::vector<std::string>>{
          {"xdg-mime", "default", "test.app-url-handler.desktop", "x-scheme-handler/zanto-desktop"},
          {"xdg-mime", "default", "test.app-url-handler.desktop", "x-scheme-handler/other-app"}}));

  // A failing command runner fails the whole registration with the runner's message unchanged.
  auto failed = register_scheme_handler(
      entry_for("/opt/test/bin/app"), applications,
      [](const std::vector<std::string>&) -> Result<> { return fail("xdg-mime failed"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "xdg-mime failed");
}

TEST(DesktopRegistration, RunsCommandsAndReportsTheirFailure) {
  // Only exit status 0 counts as success; a missing program and an empty argv also fail.
  EXPECT_TRUE(run_command({"true"}));
  EXPECT_FALSE(run_command({"false"}));
  EXPECT_FALSE(run_command({"fw-test-no-such-program"}));
  EXPECT_FALSE(run_command({}));
}

// With the real xdg-mime, in a private data and configuration home.
TEST(DesktopRegistration, XdgMimeRecordsTheHandlerAsDefault) {
  if (!run_command({"sh", "-c", "command -v xdg-mime >/dev/null"}))
    GTEST_SKIP() << "xdg-mime is not installed";
  auto temp = TempDir::create().value();
  ::setenv("XDG_DATA_HOME", (temp.path() / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (temp.path() / "config").c_str(), 1);
  ::unsetenv("XDG_CURRENT_DESKTOP");
  // Only the configuration home is created up front; the data home and its applications folder are
  // left to the code under test.
  fs::create_directories(temp.path() / "config");

  auto folder = applications_folder();
  ASSERT_TRUE(folder);
  // applications_folder follows XDG_DATA_HOME and gives its applications subfolder.
  EXPECT_EQ(*folder, temp.path() / "data/applications");
  auto written = register_scheme_handler(entry_for("/opt/test/bin/app"), *folder);
  ASSERT_TRUE(written) << written.error().message;

  // xdg-mime records the defaults in mimeapps.list under XDG_CONFIG_HOME, one type=file line per
  // scheme.
  const auto associations = file_contents(temp.path() / "config/mimeapps.list");
  EXPECT_NE(associations.find("x-scheme-handler/zanto-desktop=test.app-url-handler.desktop"),
            std::string::npos)
      << associations;
  EXPECT_NE(associations.find("x-scheme-handler/other-app=test.app-url-handler.desktop"),
            std::string::npos)
      << associations;
}

} // namespace
} // namespace fw::deep_link
