/*
 * Runs the asset-embedding command-line tool, whose path comes from the FW_EMBED_TOOL build
 * definition, through the shell against a fresh folder of two files. The tests check its exit
 * code, its printed output and the files it leaves behind. SetUp builds assets/index.html and
 * assets/js/app.js under a temporary root for each test, and TearDown deletes it. run() quotes the
 * tool path, and dir() and out() quote the folder and output paths, so paths with spaces or quotes
 * reach the tool as single arguments.
 */
#include "tests/support/run_and_capture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fw {
namespace {

namespace fs = std::filesystem;

class EmbedTool : public ::testing::Test {
protected:
  // The root name joins the test name and the process id, so separate tests or processes never
  // share a folder; remove_all first clears anything left by an earlier run that did not tear
  // down.
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(::testing::TempDir()) /
            ("fw-embed-" + std::string(test->name()) + "-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "assets" / "js");
    write(root_ / "assets" / "index.html", "<!doctype html>\n");
    write(root_ / "assets" / "js" / "app.js", "void 0;\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& file, std::string_view text) {
    // Writes the text unchanged in binary mode; the temporary stream is flushed and closed at the
    // end of the statement.
    std::ofstream(file, std::ios::binary) << text;
  }

  zanto::test::CapturedRun run(const std::string& arguments) const {
    return zanto::test::run_shell(zanto::test::shell_quote(FW_EMBED_TOOL) + " " + arguments);
  }

  std::string dir() const { return zanto::test::shell_quote((root_ / "assets").string()); }
  std::string out() const { return zanto::test::shell_quote((root_ / "out.cpp").string()); }

  fs::path root_;
};

// A valid run must exit 0, produce out.cpp and leave no out.cpp.partial behind; the script to hash
// is named relative to --dir, inside a subfolder.
TEST_F(EmbedTool, WritesTheSourceForANestedScript) {
  const auto result =
      run("--dir " + dir() + " --out " + out() + " --function app::assets --hash js/app.js");
  EXPECT_EQ(result.exit_code, 0) << result.standard_output;
  EXPECT_TRUE(fs::is_regular_file(root_ / "out.cpp"));
  EXPECT_FALSE(fs::exists(root_ / "out.cpp.partial"));
}

// Each bad invocation must exit non-zero, print its message and create no out.cpp. The script name
// is reported with a leading slash, a folder name such as js is not accepted as a script, and the
// last part of --function must be present and must not start with a digit.
TEST_F(EmbedTool, RefusesBadInvocationsWithAMessage) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::string common = "--dir " + dir() + " --out " + out() + " --function app::assets";
  for (const auto& c : std::vector<Case>{
           {common + " --hash missing.js", "script to hash not found among the embedded files: "
                                           "/missing.js"},
           {common + " --hash js", "script to hash not found among the embedded files: /js"},
           {"--dir " + zanto::test::shell_quote((root_ / "nowhere").string()) + " --out " + out() +
                " --function f",
            "not a folder"},
           {common + " --hash", "missing value after --hash"},
           {common + " --verbose yes", "unknown option --verbose"},
           {"--out " + out() + " --function f", "--dir, --out and --function are required"},
           {"--dir " + dir() + " --out " + out() + " --function 'app::1assets'",
            "--function needs a C++ name"},
           {"--dir " + dir() + " --out " + out() + " --function 'app::'",
            "--function needs a C++ name"},
       }) {
    const auto result = run(c.arguments);
    EXPECT_NE(result.exit_code, 0) << c.arguments;
    EXPECT_NE(result.standard_output.find(c.message), std::string::npos) << c.arguments << "\n"
                                                                         << result.standard_output;
    // The loop shares one root, so an out.cpp left by one case would also fail every later case.
    EXPECT_FALSE(fs::exists(root_ / "out.cpp")) << c.arguments;
  }
}

} // namespace
} // namespace fw
