// Where downloads of window "main" land, on real temporary folders.
#include "src/main_window/downloads.h"
#include "tests/support/temp_dir_test.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <latch>
#include <set>
#include <thread>

namespace zanto {
namespace {

namespace fs = std::filesystem;

class DownloadFolder : public test::TempDirTest {
protected:
  void existing(const std::string& name, const std::string& content = "old") const {
    std::ofstream(folder() / name, std::ios::binary) << content;
  }
  std::string pick(std::string_view destination, std::string_view url) const {
    const fs::path chosen = unique_download_path(destination, url, folder());
    EXPECT_EQ(chosen.parent_path(), folder());
    return chosen.filename().string();
  }
};

TEST_F(DownloadFolder, NameIsMadeUniqueBeforeTheExtension) {
  struct Case {
    std::vector<std::string> present;
    std::string destination;
    std::string url;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "/home/u/Downloads/report.pdf", "https://app.zanto.io/f/1", "report.pdf"},
      {{"report.pdf"}, "/home/u/Downloads/report.pdf", "", "report (1).pdf"},
      {{"report.pdf", "report (1).pdf"}, "report.pdf", "", "report (2).pdf"},
      // A gap is filled: the first free number wins.
      {{"report.pdf", "report (2).pdf"}, "report.pdf", "", "report (1).pdf"},
      {{"README"}, "README", "", "README (1)"},
      {{".profile"}, ".profile", "", ".profile (1)"},
      {{"archive.tar.gz"}, "archive.tar.gz", "", "archive.tar (1).gz"},
      {{"notes."}, "notes.", "", "notes (1)."},
      {{"..hidden"}, "..hidden", "", ". (1).hidden"},
      {{"Résumé 2024.pdf"}, "Résumé 2024.pdf", "", "Résumé 2024 (1).pdf"},
      // Only the name of the proposed destination counts: the folder is always ours.
      {{}, "/somewhere/else/entirely/photo.jpg", "", "photo.jpg"},
      {{}, "C:\\Users\\u\\Downloads\\photo.jpg", "", "photo.jpg"},
      {{}, "..\\..\\startup\\evil.exe", "", "evil.exe"},
      // No usable proposed name: the URL's last segment, as it is written (not decoded).
      {{}, "", "https://app.zanto.io/files/Q3%20plan.xlsx?dl=1#x", "Q3%20plan.xlsx"},
      {{}, "/home/u/Downloads/", "https://app.zanto.io/files/plan.xlsx", "plan.xlsx"},
      {{"plan.xlsx"}, "", "https://app.zanto.io/files/plan.xlsx", "plan (1).xlsx"},
      // No name anywhere: "download", numbered like any other name.
      {{}, "", "https://app.zanto.io/files/", "download"},
      {{"download"}, "", "https://app.zanto.io/files/", "download (1)"},
      {{"download", "download (1)"}, "", "https://app.zanto.io/", "download (2)"},
      {{}, "", "data:application/pdf;base64,AAAA", "download"},
      {{}, "", "not a url", "download"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination + " | " + c.url);
    for (const auto& entry : fs::directory_iterator(folder()))
      fs::remove_all(entry.path());
    for (const auto& name : c.present)
      existing(name);
    EXPECT_EQ(pick(c.destination, c.url), c.expected);
  }
}

// A name that is not one plain file name is treated as if there were none, so a download can
// never be written outside the folder or over the folder itself.
TEST_F(DownloadFolder, UnsafeNamesFallBackToTheNextRule) {
  const std::string url = "https://app.zanto.io/files/fallback.bin";
  struct Case {
    std::string destination;
    std::string url;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"..", url, "fallback.bin"},
      {".", url, "fallback.bin"},
      {"/home/u/Downloads/..", url, "fallback.bin"},
      {"/home/u/Downloads/.", url, "fallback.bin"},
      {"/", url, "fallback.bin"},
      {"\\", url, "fallback.bin"},
      {"C:", url, "fallback.bin"},
      {"C:evil.exe", url, "fallback.bin"},
      {"z:", url, "fallback.bin"},
      {std::string("a\0b.pdf", 7), url, "fallback.bin"},
      {"bad\xff.pdf", url, "fallback.bin"},
      {"\xc0\xae\xc0\xae", url, "fallback.bin"},
      // The same checks on the URL's segment, then "download".
      {"", "https://app.zanto.io/files/%2e%2e", "download"},
      {"", "https://app.zanto.io/files/..", "download"},
      {"", "https://app.zanto.io/files/C:", "download"},
      {"", "x-custom://host/dir/a\\b", "download"},
      {"..", "https://app.zanto.io/..", "download"},
      // A colon elsewhere is an ordinary character of a file name here.
      {"meeting 10:30.txt", url, "meeting 10:30.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination + " | " + c.url);
    for (const auto& entry : fs::directory_iterator(folder()))
      fs::remove_all(entry.path());
    EXPECT_EQ(pick(c.destination, c.url), c.expected);
  }
  EXPECT_FALSE(plain_file_name("").has_value());
  EXPECT_EQ(plain_file_name("report.pdf"), "report.pdf");
}

TEST_F(DownloadFolder, ChosenFileIsReservedEmptyAndExistingFilesAreUntouched) {
  existing("report.pdf", "first download");
  const fs::path chosen = unique_download_path("report.pdf", "", folder());
  EXPECT_EQ(chosen, folder() / "report (1).pdf");
  ASSERT_TRUE(fs::is_regular_file(chosen));
  EXPECT_EQ(fs::file_size(chosen), 0u);
  std::ifstream kept(folder() / "report.pdf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "first download");
}

TEST_F(DownloadFolder, AnythingAtAPathTakesTheName) {
  fs::create_directory(folder() / "report.pdf");
  fs::create_symlink(folder() / "nowhere", folder() / "report (1).pdf"); // dangling
  EXPECT_EQ(pick("report.pdf", ""), "report (2).pdf");
  EXPECT_FALSE(fs::exists(folder() / "nowhere"));
}

TEST_F(DownloadFolder, MissingFolderGivesThePathWithoutCreatingAnything) {
  const fs::path missing = folder() / "not-yet";
  EXPECT_EQ(unique_download_path("report.pdf", "", missing), missing / "report.pdf");
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(DownloadFolder, SimultaneousDownloadsOfOneNameNeverShareAPath) {
  constexpr int kDownloads = 16;
  std::vector<fs::path> chosen(kDownloads);
  std::latch start(kDownloads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kDownloads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      chosen[i] = unique_download_path("/tmp/report.pdf", "", folder());
    });
  for (auto& thread : threads)
    thread.join();

  std::set<std::string> names;
  for (const auto& path : chosen)
    names.insert(path.filename().string());
  std::set<std::string> expected = {"report.pdf"};
  for (int n = 1; n < kDownloads; ++n)
    expected.insert("report (" + std::to_string(n) + ").pdf");
  EXPECT_EQ(names, expected);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), kDownloads);
}

} // namespace
} // namespace zanto
