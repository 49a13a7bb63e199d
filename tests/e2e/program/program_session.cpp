/*
 * Helpers for end-to-end runs of the built program: reading its compiled-in fixture address,
 * starting it and the fixture web app, and inspecting processes through /proc. FixtureWebApp keeps
 * every JSON line the server prints in `lines`; each wait first rescans that history, then moves
 * `scanned_` to its end so next_line only reads new output until one shared deadline.
 * ProgramFolders must exist before the program starts, since it exports the XDG variables the
 * child inherits. The /proc helpers rebuild a full pid-to-parent map on each call and walk parent
 * links to pick out a process tree.
 */
#include "tests/e2e/program/program_session.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <stdexcept>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zanto::test {
namespace {

class Socket {
public:
  // SOCK_CLOEXEC keeps this descriptor out of any child spawned while it is open; a failed
  // socket() leaves fd_ at -1, which post checks.
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

private:
  int fd_;
};

} // namespace

std::string program_path() {
  return ZANTO_E2E_PROGRAM;
}
std::string built_web_app_url() {
  return ZANTO_E2E_WEB_APP_URL;
}

std::optional<FixtureOrigin> built_fixture_origin() {
  static const std::regex pattern(R"(^http://(127\.0\.0\.2):(\d+)/?$)");
  std::smatch match;
  const std::string url = built_web_app_url();
  if (!std::regex_match(url, match, pattern))
    return std::nullopt;
  return FixtureOrigin{match[1], std::stoi(match[2])};
}

bool has_ended(pid_t pid) {
  // An unreadable stat file means the process is gone, so it counts as ended.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text))
    return true;
  // The state letter follows the last ')' and a space, searched from the right because the name in
  // parentheses may itself hold ')' characters; a line too short to reach it also counts as ended.
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z';
}

ChildProcess start_program_process(const std::vector<std::string>& args) {
  std::vector<std::string> argv{program_path()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto program = ChildProcess::spawn(argv, ChildPipes::Inherit);
  if (!program)
    throw std::runtime_error(program.error());
  return std::move(*program);
}

FixtureOrigin require_session_and_fixture_origin() {
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    throw std::runtime_error("needs tests/e2e/run_session.sh (a display and a session bus)");
  auto origin = built_fixture_origin();
  if (!origin)
    throw std::runtime_error("the program was built for " + built_web_app_url() +
                             "; configure with -DZANTO_WEB_APP_URL=http://127.0.0.2:47813");
  return *origin;
}

std::expected<FixtureWebApp, std::string>
FixtureWebApp::start(const std::string& host, int port, const std::vector<std::string>& extra) {
  // The server is given the same host and port the program was built for, so the program's page
  // loads reach it.
  std::vector<std::string> argv{ZANTO_E2E_NODE, ZANTO_E2E_WEB_APP_SERVER, "--host", host,
                                "--port",       std::to_string(port)};
  argv.insert(argv.end(), extra.begin(), extra.end());
  auto process = ChildProcess::spawn(argv, ChildPipes::StdinAndStdout);
  if (!process)
    return std::unexpected(process.error());
  FixtureWebApp app(std::move(*process), host, port);
  // The first line must be a JSON object with "port", read within ten seconds; it is consumed here
  // and never lands in `lines`.
  auto first = app.process_.read_line(std::chrono::seconds(10));
  if (!first)
    return std::unexpected("the fixture web app did not start: " + first.error());
  auto ports = fw::Json::parse(*first, nullptr, false);
  if (!ports.is_object() || !ports.contains("port"))
    return std::unexpected("unexpected first line from the fixture: " + *first);
  return app;
}

std::optional<fw::Json> FixtureWebApp::next_line(std::chrono::steady_clock::time_point deadline) {
  // Lines stored but not yet handed out are replayed before any new output is read.
  if (scanned_ < lines.size())
    return lines[scanned_++];
  // The remaining time is recomputed on each call, so every read of one wait shares a single
  // deadline rather than getting the full limit again.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0)
    return std::nullopt;
  auto line = process_.read_line(left);
  if (!line)
    return std::nullopt;
  // Each line is stored before it is returned, so a later wait for something else can still find
  // it.
  lines.push_back(fw::Json::parse(*line, nullptr, false));
  ++scanned_;
  return lines.back();
}

std::optional<fw::Json> FixtureWebApp::wait_report(const std::string& name,
                                                   std::chrono::seconds limit, std::size_t skip) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t seen = 0;
  // `seen` only grows on a report with the right name, because && stops at the first false test;
  // with skip 1 the first match moves it from 0 to 1 and fails, and the second match returns.
  const auto wanted = [&](const fw::Json& line) {
    return line.contains("report") && line["report"].value("name", "") == name && seen++ == skip;
  };
  // Earlier lines may hold it already: scan from the start once.
  for (const auto& line : lines)
    if (wanted(line))
      return line["report"];
  // The history is already scanned, so the read loop must start at new output instead of replaying
  // it; `seen` carries over, so matches in history count toward `skip`.
  scanned_ = lines.size();
  while (auto line = next_line(deadline))
    if (wanted(*line))
      return (*line)["report"];
  return std::nullopt;
}

bool FixtureWebApp::wait_request(const std::string& request, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (const auto& line : lines)
    if (line.value("request", "") == request)
      return true;
  // Skips the replay of lines just checked; only output that arrives before the deadline is read.
  scanned_ = lines.size();
  while (auto line = next_line(deadline))
    if (line->value("request", "") == request)
      return true;
  return false;
}

std::optional<fw::Json> FixtureWebApp::wait_line(const std::string& key, std::size_t skip,
                                                 std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t seen = 0;
  for (const auto& line : lines)
    if (line.contains(key) && seen++ == skip)
      return line[key];
  // A line holding `key` matches whatever the member's value is, and history matches count toward
  // `skip` just as new ones do.
  scanned_ = lines.size();
  while (auto line = next_line(deadline))
    if (line->contains(key) && seen++ == skip)
      return (*line)[key];
  return std::nullopt;
}

bool FixtureWebApp::post(const std::string& target, std::chrono::seconds limit) {
  Socket socket;
  if (socket.fd() < 0)
    return false;
  // The same limit bounds every send and every recv separately, not the exchange as a whole.
  const timeval timeout{static_cast<time_t>(limit.count()), 0};
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  // `host_` must be a dotted IPv4 literal; a name fails inet_pton and the POST reports false.
  if (::inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1 ||
      ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return false;
  const std::string request = "POST " + target + " HTTP/1.1\r\nHost: " + host_ + ":" +
                              std::to_string(port_) +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would end the
  // test binary; a partial send counts as failure.
  if (::send(socket.fd(), request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size()))
    return false;
  // The status line is all that matters; it comes first.
  std::string answer;
  char buffer[256];
  // Reads until the first CRLF, so only the status line matters; a peer closing or timing out
  // first gives false.
  while (answer.find("\r\n") == std::string::npos) {
    const ssize_t got = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (got <= 0)
      return false;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  // Any 2xx status on an HTTP/1.1 answer counts as success, for example "HTTP/1.1 204 No Content".
  return answer.starts_with("HTTP/1.1 2");
}

ProgramFolders::ProgramFolders() {
  // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "zanto-e2e-XXXXXX").string();
  root_ = ::mkdtemp(pattern.data());
  for (const auto& [variable, folder] :
       std::map<std::string, std::string>{{"XDG_CONFIG_HOME", "config"},
                                          {"XDG_DATA_HOME", "data"},
                                          {"XDG_CACHE_HOME", "cache"},
                                          {"XDG_RUNTIME_DIR", "runtime"}}) {
    // 0700 is the mode the XDG base directory rules require for XDG_RUNTIME_DIR; the other folders
    // get it too.
    std::filesystem::create_directories(root_ / folder);
    ::chmod((root_ / folder).c_str(), 0700);
    ::setenv(variable.c_str(), (root_ / folder).c_str(), 1);
  }
  // GLib reads the Downloads folder from user-dirs.dirs in XDG_CONFIG_HOME; without it the
  // program would save into the real ~/Downloads.
  downloads_ = root_ / "downloads";
  std::filesystem::create_directories(downloads_);
  // Written after create_directories has made the config folder, so the file can be opened.
  std::ofstream(root_ / "config" / "user-dirs.dirs")
      << "XDG_DOWNLOAD_DIR=\"" << downloads_.string() << "\"\n";
}

std::filesystem::path ProgramFolders::app_config() const {
  return root_ / "config" / ZANTO_E2E_APP_IDENTIFIER;
}

ProgramFolders::~ProgramFolders() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

namespace {

struct ProcessInfo {
  // Parent 0 stays when a status file cannot be read, which ends any walk up from that pid.
  pid_t parent = 0;
  std::string name;
  // Processes without a VmRSS line, such as kernel threads, keep 0.
  std::uint64_t rss_kb = 0;
};

std::map<pid_t, ProcessInfo> all_processes() {
  std::map<pid_t, ProcessInfo> processes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    // Only all-digit entries of /proc are processes; others such as "self" or "meminfo" are
    // skipped.
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream status(entry.path() / "status");
    // The entry is made before reading, so a process that ends between listing and reading stays
    // in the map with default fields.
    auto& info = processes[std::stoi(name)];
    for (std::string line; std::getline(status, line);) {
      std::istringstream fields(line);
      std::string key;
      fields >> key;
      if (key == "Name:")
        std::getline(fields >> std::ws, info.name);
      else if (key == "PPid:")
        fields >> info.parent;
      else if (key == "VmRSS:")
        fields >> info.rss_kb;
    }
  }
  return processes;
}

bool descends_from(const std::map<pid_t, ProcessInfo>& processes, pid_t pid, pid_t root) {
  // `pid` itself counts, so the root is part of its own tree; the walk stops at init (1), at 0, or
  // at a pid missing from the map.
  for (pid_t p = pid; p > 1;) {
    if (p == root)
      return true;
    auto it = processes.find(p);
    p = it == processes.end() ? 0 : it->second.parent;
  }
  return false;
}

} // namespace

std::uint64_t tree_rss_kb(pid_t root) {
  const auto processes = all_processes();
  std::uint64_t total = 0;
  // Every process is checked against the root with a fresh walk up its parent chain, and each
  // process adds its rss once.
  for (const auto& [pid, info] : processes)
    if (descends_from(processes, pid, root))
      total += info.rss_kb;
  return total;
}

std::map<std::string, NamedRss> tree_rss_by_name(pid_t root) {
  const auto processes = all_processes();
  std::map<std::string, NamedRss> by_name;
  for (const auto& [pid, info] : processes)
    if (descends_from(processes, pid, root)) {
      // Names come from /proc status, so distinct programs whose names share the first 15
      // characters fall under one key.
      auto& entry = by_name[info.name];
      ++entry.processes;
      entry.rss_kb += info.rss_kb;
    }
  return by_name;
}

std::vector<pid_t> descendants_named(pid_t root, const std::string& name) {
  const auto processes = all_processes();
  std::vector<pid_t> found;
  for (const auto& [pid, info] : processes)
    if (pid != root && info.name == name && descends_from(processes, pid, root))
      found.push_back(pid);
  return found;
}

bool is_running(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("State:"))
      continue;
    char state = 0;
    // substr(6) drops "State:"; >> skips the blanks and reads the state letter, as in "S
    // (sleeping)".
    std::istringstream(line.substr(6)) >> state;
    return state != 'Z' && state != 'X';
  }
  // No State line, as when the process is gone, means not running.
  return false;
}

bool has_exited(pid_t pid) {
  siginfo_t info{};
  // WNOHANG returns 0 with si_pid left 0 for a child still running, hence the zeroed info and the
  // pid check; WNOWAIT leaves the child waitable.
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

} // namespace zanto::test
