#pragma once

#include "framework/core/json.h"
#include "tests/support/child_process.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zanto::test {

// The fixture web app (web_app_server.mjs) as a child process: what it prints is how a test
// learns what the program and its pages did.
class FixtureWebApp {
public:
  // Starts the server on the web app's compiled-in host and port; `extra` are its flags
  // ("--login-fail", "1"…).
  [[nodiscard]] static std::expected<FixtureWebApp, std::string>
  start(const std::string& host, int port, const std::vector<std::string>& extra = {});

  // Waits (bounded) for the page report called `name`, past the first `skip` such reports (skip
  // 1: the second page load's); nullopt on time-out. Everything read meanwhile is kept in `lines`.
  std::optional<fw::Json> wait_report(const std::string& name, std::chrono::seconds limit,
                                      std::size_t skip = 0);
  // Waits for a request line such as "GET /deep/route".
  bool wait_request(const std::string& request, std::chrono::seconds limit);
  // Waits for a line holding a member `key`, past the first `skip` such lines (skip 1: the
  // second {"served":...}), and gives that member.
  std::optional<fw::Json> wait_line(const std::string& key, std::size_t skip,
                                    std::chrono::seconds limit);

  // Sends the server a bodiless POST (its /control/... routes); true on a 2xx answer within
  // `limit`.
  [[nodiscard]] bool post(const std::string& target, std::chrono::seconds limit);

  std::vector<fw::Json> lines;

private:
  FixtureWebApp(ChildProcess process, std::string host, int port)
      : process_(std::move(process)), host_(std::move(host)), port_(port) {}
  std::optional<fw::Json> next_line(std::chrono::steady_clock::time_point deadline);

  ChildProcess process_;
  std::string host_;
  int port_ = 0;
  std::size_t scanned_ = 0;
};

// A private set of XDG folders for one program run (settings, keyring-free data, the
// single-instance socket, the Downloads folder), exported to the environment the program
// inherits.
class ProgramFolders {
public:
  ProgramFolders();
  ~ProgramFolders();
  ProgramFolders(const ProgramFolders&) = delete;
  ProgramFolders& operator=(const ProgramFolders&) = delete;
  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& downloads() const { return downloads_; }
  // The program's roaming data folder: settings.json and the saved window state.
  std::filesystem::path app_config() const;

private:
  std::filesystem::path root_;
  std::filesystem::path downloads_;
};

// The program under test and the web app URL it was built with (empty when the build does not
// point at the fixture).
std::string program_path();
std::string built_web_app_url();

// The fixture address the build points the web app at (http://127.0.0.2:PORT), or nullopt when
// it points elsewhere.
struct FixtureOrigin {
  std::string host;
  int port = 0;
};
std::optional<FixtureOrigin> built_fixture_origin();

// Starts the program under test with `args`, its output going to the test's; throws when it
// cannot be started.
ChildProcess start_program_process(const std::vector<std::string>& args);

// Fails the test unless it runs inside tests/e2e/run_session.sh with a build pointed at the
// fixture; answers that fixture's address.
FixtureOrigin require_session_and_fixture_origin();

// Sums the resident memory of a process and all its descendants (the WebKit web and network
// processes), in kB, from /proc.
std::uint64_t tree_rss_kb(pid_t root);

// The resident memory of `root` and its descendants by process name (as /proc shows names), in
// kB, with how many processes have that name.
struct NamedRss {
  std::size_t processes = 0;
  std::uint64_t rss_kb = 0;
};
std::map<std::string, NamedRss> tree_rss_by_name(pid_t root);

// Whether `pid` has ended (a zombie waiting to be reaped, or gone).
bool has_ended(pid_t pid);

// The processes below `root` named `name`, as /proc shows names: cut to 15 characters.
std::vector<pid_t> descendants_named(pid_t root, const std::string& name);

// Whether `pid` still runs: it exists and is not a zombie waiting to be reaped.
bool is_running(pid_t pid);
// Whether the child `pid` of this process has exited; looks without reaping it, so a later
// ChildProcess::wait still answers its status.
bool has_exited(pid_t pid);

} // namespace zanto::test
