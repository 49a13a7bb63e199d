// The GTK backend's download hook: what the window's DownloadHandler is told and what its answers
// do, with attachments from a real local HTTP server.
#include "framework/core/platform.h"
#include "tests/e2e/backend_smoke/smoke_host.h"
#include "tests/fixtures/servers/fixture_server.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <unistd.h>

namespace zanto::test {
namespace {

struct Seen {
  fw::DownloadEvent::Kind kind;
  std::string url;
  std::string destination;
  bool success;
};

std::string read_all(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

class DownloadTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    if (IsSkipped())
      return;
    auto started = FixtureServer::start();
    ASSERT_TRUE(started) << started.error();
    server.emplace(std::move(*started));
    auto made = TempDir::create();
    ASSERT_TRUE(made) << made.error();
    folder.emplace(std::move(*made));
  }

  // The fixture's /headers route answers "headers\n" with the headers it is asked for.
  std::string attachment_url(const std::string& name) const {
    return server->http_url("/headers?Content-Disposition=attachment%3B%20filename%3D%22" + name +
                            "%22");
  }

  // Takes `name` in the test's folder the way the program does: creates it empty first.
  std::string reserve(const std::string& name) const {
    const auto path = folder->path() / name;
    std::ofstream(path, std::ios::binary);
    return path.string();
  }

  // Opens window "main" on `url` and runs the loop until the handler quits it.
  void run(const std::string& url, fw::DownloadHandler handler) {
    fw::WindowSpec spec;
    spec.label = "main";
    spec.url = url;
    spec.on_download = std::move(handler);
    ASSERT_TRUE(host->run([&] { ASSERT_TRUE(platform->create_window(spec)); }))
        << "no download finished";
  }

  std::optional<FixtureServer> server;
  std::optional<TempDir> folder;
  std::vector<Seen> seen;
};

TEST_F(DownloadTest, HandlerPicksTheDestinationAndHearsTheOutcome) {
  const std::string url = attachment_url("suggested.txt");
  std::string chosen;
  run(url, [&](fw::DownloadEvent& event) {
    seen.push_back({event.kind, event.url, event.destination, event.success});
    if (event.kind == fw::DownloadEvent::Kind::Requested)
      event.destination = chosen = reserve("chosen.txt");
    else
      platform->quit(0);
    return true;
  });

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, fw::DownloadEvent::Kind::Requested);
  EXPECT_EQ(seen[0].url, url);
  EXPECT_EQ(std::filesystem::path(seen[0].destination).filename(), "suggested.txt")
      << "the proposal is the Downloads folder plus the server's name";
  EXPECT_EQ(seen[1].kind, fw::DownloadEvent::Kind::Finished);
  EXPECT_EQ(seen[1].url, url);
  EXPECT_EQ(seen[1].destination, chosen);
  EXPECT_TRUE(seen[1].success);
  // The reserved empty file was written over, and nothing else was left in the folder.
  EXPECT_EQ(read_all(chosen), "headers\n");
  EXPECT_EQ(names_in(folder->path()), std::set<std::string>{"chosen.txt"});
}

// A refused download is cancelled before WebKit has anywhere to write, and the handler hears
// nothing more about it. A second, accepted download marks the point where the first is over.
TEST_F(DownloadTest, RefusedDownloadWritesNothingAndIsNotReported) {
  const std::string refused_name = "fw-smoke-refused-" + std::to_string(::getpid()) + ".txt";
  const std::string refused_url = attachment_url(refused_name);
  const std::string accepted_url = attachment_url("accepted.txt");
  std::string refused_proposal;
  run(refused_url, [&](fw::DownloadEvent& event) {
    seen.push_back({event.kind, event.url, event.destination, event.success});
    if (event.kind == fw::DownloadEvent::Kind::Finished) {
      platform->quit(0);
      return true;
    }
    if (event.url == refused_url) {
      refused_proposal = event.destination;
      platform->post([&] { (void)platform->navigate("main", accepted_url); });
      return false;
    }
    event.destination = reserve("accepted.txt");
    return true;
  });

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].url, refused_url);
  EXPECT_EQ(seen[1].url, accepted_url);
  EXPECT_EQ(seen[2].kind, fw::DownloadEvent::Kind::Finished);
  EXPECT_EQ(seen[2].url, accepted_url);
  EXPECT_TRUE(seen[2].success);
  ASSERT_FALSE(refused_proposal.empty());
  EXPECT_FALSE(std::filesystem::exists(refused_proposal))
      << "WebKit saved the refused download at its default place";
  EXPECT_EQ(names_in(folder->path()), std::set<std::string>{"accepted.txt"});
}

} // namespace
} // namespace zanto::test
