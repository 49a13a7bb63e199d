#include "tests/e2e/program/program_session.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zanto::test {

std::string program_path() {
  return ZANTO_E2E_PROGRAM;
}
std::string built_web_app_url() {
  return ZANTO_E2E_WEB_APP_URL;
}

std::expected<FixtureWebApp, std::string>
FixtureWebApp::start(const std::string& host, int port, const std::vector<std::string>& extra) {
  std::vector<std::string> argv{ZANTO_E2E_NODE, ZANTO_E2E_WEB_APP_SERVER, "--host", host,
                                "--port",       std::to_string(port)};
  argv.insert(argv.end(), extra.begin(), extra.end());
  auto process = ChildProcess::spawn(argv, ChildPipes::StdinAndStdout);
  if (!process)
    return std::unexpected(process.error());
  FixtureWebApp app(std::move(*process));
  auto first = app.process_.read_line(std::chrono::seconds(10));
  if (!first)
    return std::unexpected("the fixture web app did not start: " + first.error());
  auto ports = fw::Json::parse(*first, nullptr, false);
  if (!ports.is_object() || !ports.contains("port"))
    return std::unexpected("unexpected first line from the fixture: " + *first);
  return app;
}

std::optional<fw::Json> FixtureWebApp::next_line(std::chrono::steady_clock::time_point deadline) {
  if (scanned_ < lines.size())
    return lines[scanned_++];
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0)
    return std::nullopt;
  auto line = process_.read_line(left);
  if (!line)
    return std::nullopt;
  lines.push_back(fw::Json::parse(*line, nullptr, false));
  ++scanned_;
  return lines.back();
}

std::optional<fw::Json> FixtureWebApp::wait_report(const std::string& name,
                                                   std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Earlier lines may hold it already: scan from the start once.
  for (const auto& line : lines)
    if (line.contains("report") && line["report"].value("name", "") == name)
      return line["report"];
  scanned_ = lines.size();
  while (auto line = next_line(deadline))
    if (line->contains("report") && (*line)["report"].value("name", "") == name)
      return (*line)["report"];
  return std::nullopt;
}

bool FixtureWebApp::wait_request(const std::string& request, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (const auto& line : lines)
    if (line.value("request", "") == request)
      return true;
  scanned_ = lines.size();
  while (auto line = next_line(deadline))
    if (line->value("request", "") == request)
      return true;
  return false;
}

ProgramFolders::ProgramFolders() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zanto-e2e-XXXXXX").string();
  root_ = ::mkdtemp(pattern.data());
  for (const auto& [variable, folder] :
       std::map<std::string, std::string>{{"XDG_CONFIG_HOME", "config"},
                                          {"XDG_DATA_HOME", "data"},
                                          {"XDG_CACHE_HOME", "cache"},
                                          {"XDG_RUNTIME_DIR", "runtime"}}) {
    std::filesystem::create_directories(root_ / folder);
    ::chmod((root_ / folder).c_str(), 0700);
    ::setenv(variable.c_str(), (root_ / folder).c_str(), 1);
  }
}

ProgramFolders::~ProgramFolders() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::uint64_t tree_rss_kb(pid_t root) {
  std::map<pid_t, pid_t> parents;
  std::map<pid_t, std::uint64_t> rss;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream status(entry.path() / "status");
    pid_t pid = std::stoi(name);
    for (std::string line; std::getline(status, line);) {
      std::istringstream fields(line);
      std::string key;
      fields >> key;
      if (key == "PPid:")
        fields >> parents[pid];
      else if (key == "VmRSS:")
        fields >> rss[pid];
    }
  }
  std::uint64_t total = 0;
  for (const auto& [pid, kb] : rss) {
    for (pid_t p = pid; p > 1; p = parents.contains(p) ? parents[p] : 0) {
      if (p == root) {
        total += kb;
        break;
      }
    }
  }
  return total;
}

} // namespace zanto::test
