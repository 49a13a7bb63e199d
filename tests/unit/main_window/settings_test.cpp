// settings.json: the strict reader as a table of file contents, and the exact written form.
#include "src/settings/settings.h"
#include "tests/support/temp_dir_test.h"
#include "tests/unit/os/file_size_limit.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zanto {
namespace {

namespace fs = std::filesystem;

class SettingsFolder : public test::TempDirTest {
protected:
  fs::path file() const { return folder() / "settings.json"; }
  void write(const std::string& bytes) const {
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string read() const {
    std::ifstream in(file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(SettingsFolder, ReaderTakesOnlyOneObjectWithTheKeyOnceAsABoolean) {
  const std::string written_false = "{\n  \"keepInBackground\": false\n}";
  struct Case {
    std::string what;
    std::string content;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"the written form, false", written_false, false},
      {"the written form, true", "{\n  \"keepInBackground\": true\n}", true},
      {"compact", R"({"keepInBackground":false})", false},
      {"other keys of any JSON values",
       R"({"theme":"dark","n":-1.5e3,"list":[1,{"a":null}],"obj":{"keepInBackground":true},)"
       R"("keepInBackground":false,"flag":true,"nothing":null})",
       false},
      {"a repeated other key is ignored", R"({"a":1,"a":2,"keepInBackground":false})", false},
      // Valid JSON that a reader converting to doubles and UTF-8 strings would refuse.
      {"a number too large for a double", R"({"keepInBackground":false,"x":1e400})", false},
      {"a negative number too large", R"({"keepInBackground":false,"x":-1e400})", false},
      {"a number too small for a double", R"({"x":1e-400,"keepInBackground":false})", false},
      {"a long integer", R"({"x":123456789012345678901234567890,"keepInBackground":false})", false},
      {"a lone surrogate escape", R"({"keepInBackground":false,"x":"\ud800"})", false},
      {"a lone low surrogate escape as a key", R"({"\udc00":1,"keepInBackground":false})", false},
      {"a surrogate pair and other escapes",
       R"({"x":"\ud83d\ude00\n\/\u00e9","keepInBackground":false})", false},
      {"deep nesting in another key",
       "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') +
           ",\"keepInBackground\":false}",
       false},
      {"empty containers and literals",
       R"({"a":{},"b":[],"c":[{},[],true,null,0,-0.5E+2],"keepInBackground":false})", false},
      {"the key written with an escape", R"({"keep\u0049nBackground":false})", false},
      {"white space around", " \t\r\n" + written_false + "\n\n  \r\n\t", false},
      {"white space inside", "{ \"keepInBackground\" :\n\tfalse }", false},

      {"empty file", "", true},
      {"only white space", " \n", true},
      {"empty object", "{}", true},
      {"key only nested", R"({"settings":{"keepInBackground":false}})", true},
      {"key in another case", R"({"KeepInBackground":false})", true},
      {"string value", R"({"keepInBackground":"false"})", true},
      {"null value", R"({"keepInBackground":null})", true},
      {"number value", R"({"keepInBackground":0})", true},
      {"array value", R"({"keepInBackground":[false]})", true},
      {"key twice, equal values", R"({"keepInBackground":false,"keepInBackground":false})", true},
      {"key twice, once escaped", R"({"keepInBackground":false,"keep\u0049nBackground":false})",
       true},
      {"cut short", "{\n  \"keepInBackground\": fal", true},
      {"missing closing brace", "{\n  \"keepInBackground\": false\n", true},
      {"trailing comma", R"({"keepInBackground":false,})", true},
      {"single quotes", "{'keepInBackground':false}", true},
      {"comment after", written_false + " // hide", true},
      {"a character after", written_false + "x", true},
      {"a second object after", written_false + "{}", true},
      {"a NUL after", written_false + std::string(1, '\0'), true},
      {"form feed is not JSON white space", written_false + "\f", true},
      {"non-breaking space after", written_false + "\xC2\xA0", true},
      {"byte-order mark before", "\xEF\xBB\xBF" + written_false, true},
      {"an array around", "[" + written_false + "]", true},
      {"a bare boolean", "false", true},
      {"invalid UTF-8 in another value", "{\"name\":\"\xff\",\"keepInBackground\":false}", true},
      {"UTF-16", std::string("{\0\"\0k\0", 6), true},
      {"a leading zero", R"({"x":01,"keepInBackground":false})", true},
      {"a bare minus", R"({"x":-,"keepInBackground":false})", true},
      {"a dot without digits", R"({"x":1.,"keepInBackground":false})", true},
      {"an exponent without digits", R"({"x":1e+,"keepInBackground":false})", true},
      {"a short escape", R"({"x":"\u12","keepInBackground":false})", true},
      {"an unknown escape", R"({"x":"\q","keepInBackground":false})", true},
      {"a raw control character in a string", "{\"x\":\"a\tb\",\"keepInBackground\":false}", true},
      {"a surrogate encoded in UTF-8", "{\"x\":\"\xED\xA0\x80\",\"keepInBackground\":false}", true},
      {"unclosed nesting in another key",
       "{\"x\":" + std::string(1000, '[') + ",\"keepInBackground\":false}", true},
      {"a mismatched bracket", R"({"x":[1},"keepInBackground":false})", true},
      {"a missing value", R"({"x":,"keepInBackground":false})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(c.content);
    EXPECT_EQ(load_settings(folder()), c.expected);
    EXPECT_EQ(parse_keep_in_background(c.content), c.expected);
  }
}

TEST_F(SettingsFolder, MissingOrUnreadableFileCountsAsTrue) {
  EXPECT_TRUE(load_settings(folder()));
  EXPECT_TRUE(load_settings(folder() / "does-not-exist"));
  fs::create_directory(file());
  EXPECT_TRUE(load_settings(folder()));
  // A FIFO is not waited on.
  fs::remove(file());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_TRUE(load_settings(folder()));
}

// The file holds one boolean: a file past the limit is not read at all and counts as unreadable,
// whatever it holds.
TEST_F(SettingsFolder, AFileLargerThanTheLimitCountsAsTrue) {
  const std::string setting = R"({"keepInBackground":false})";
  write(setting + std::string(kMaxSettingsFileBytes - setting.size(), ' '));
  EXPECT_FALSE(load_settings(folder()));
  write(setting + std::string(kMaxSettingsFileBytes - setting.size() + 1, ' '));
  EXPECT_TRUE(load_settings(folder()));
}

TEST_F(SettingsFolder, WriterProducesTheExactFormAndReplacesTheContent) {
  const fs::path nested = folder() / "roaming" / "io.zanto.desktop";
  ASSERT_TRUE(save_settings(nested, false));
  std::ifstream in(nested / "settings.json", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, "{\n  \"keepInBackground\": false\n}");
  EXPECT_EQ(bytes.size(), 31u);
  EXPECT_FALSE(load_settings(nested));

  // A longer old file is cut to the new content, not merely overwritten at its start.
  write(R"({"keepInBackground":false,"padding":"................................"})");
  ASSERT_TRUE(save_settings(folder(), true));
  EXPECT_EQ(read(), "{\n  \"keepInBackground\": true\n}");
  EXPECT_EQ(read().size(), 30u);
  EXPECT_TRUE(load_settings(folder()));
  ASSERT_TRUE(save_settings(folder(), true)); // the same value again is fine
}

TEST_F(SettingsFolder, TheValueTheFileHoldsAlreadyIsNotWrittenAgain) {
  ASSERT_TRUE(save_settings(folder(), false));
  const auto written = fs::last_write_time(file());
  struct stat before{};
  ASSERT_EQ(::stat(file().c_str(), &before), 0);

  ASSERT_TRUE(save_settings(folder(), false));
  struct stat after{};
  ASSERT_EQ(::stat(file().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
  EXPECT_EQ(fs::last_write_time(file()), written);

  // Same value, other bytes (hand-edited): rewritten in the program's form.
  write(R"({"keepInBackground":false})");
  ASSERT_TRUE(save_settings(folder(), false));
  EXPECT_EQ(read(), "{\n  \"keepInBackground\": false\n}");
  // Same length, other bytes.
  write("{\n  \"keepInBackground\": falsE\n}");
  ASSERT_TRUE(save_settings(folder(), false));
  EXPECT_EQ(read(), "{\n  \"keepInBackground\": false\n}");
}

TEST_F(SettingsFolder, WriteFailuresSayCouldNotSaveSettings) {
  // The folder's place is taken by a file.
  std::ofstream(folder() / "blocker") << "x";
  auto blocked = save_settings(folder() / "blocker", false);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message, "Could not save settings");

  // settings.json is a folder.
  fs::create_directory(file());
  auto unwritable = save_settings(folder(), false);
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().message, "Could not save settings");
}

TEST_F(SettingsFolder, AWriteThatFailsPartWayKeepsThePreviousChoice) {
  ASSERT_TRUE(save_settings(folder(), false));
  {
    // Room for a third of the new file, as on a disk that fills up during the write.
    const fw::test::FileSizeLimit full_disk(10);
    auto saved = save_settings(folder(), true);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "Could not save settings");
  }
  EXPECT_EQ(read(), "{\n  \"keepInBackground\": false\n}");
  EXPECT_FALSE(load_settings(folder()));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1)
      << "the temporary file is removed";
}

} // namespace
} // namespace zanto
