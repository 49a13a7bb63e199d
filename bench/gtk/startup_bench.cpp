// Figures for the GTK program against a bare WebKitGTK window, both loading the fixture web app:
// time from process start to the loader's first probe (the loader page is loaded and its script
// runs) and to the web app's load, resident memory of all the processes (UI, WebKit web and
// network) once the web app is loaded, and the page's invoke round trip over 1000 sequential
// calls. Prints figures; asserts nothing. Run inside tests/e2e/run_session.sh with a program
// built for the fixture origin (-DZANTO_WEB_APP_URL=http://127.0.0.2:47813).
#include "tests/e2e/program/program_session.h"

#include <cstdio>
#include <cstdlib>
#include <regex>

using namespace zanto::test;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  double first_probe_ms = -1;
  double loaded_ms = -1;
  std::uint64_t rss_kb = 0;
  double median_ms = -1;
  double p99_ms = -1;
  double mean_ms = -1;
};

Figures measure(const std::string& host, int port, const std::vector<std::string>& argv,
                bool expect_probe) {
  Figures figures;
  ProgramFolders folders;
  auto web_app = FixtureWebApp::start(host, port, {"--bench"});
  if (!web_app) {
    std::fprintf(stderr, "fixture: %s\n", web_app.error().c_str());
    return figures;
  }
  const auto start = Clock::now();
  auto program = ChildProcess::spawn(argv, ChildPipes::Inherit);
  if (!program) {
    std::fprintf(stderr, "%s\n", program.error().c_str());
    return figures;
  }
  if (expect_probe && web_app->wait_request("HEAD /login", std::chrono::seconds(60)))
    figures.first_probe_ms = ms_since(start);
  if (web_app->wait_report("loaded", std::chrono::seconds(60))) {
    figures.loaded_ms = ms_since(start);
    figures.rss_kb = tree_rss_kb(program->pid());
  }
  if (auto timing = web_app->wait_report("invoke-timing", std::chrono::seconds(120))) {
    const auto& value = (*timing)["value"];
    figures.median_ms = value.value("medianMs", -1.0);
    figures.p99_ms = value.value("p99Ms", -1.0);
    figures.mean_ms = value.value("totalMs", -1.0) / value.value("count", 1.0);
  }
  return figures;
}

void print(const char* name, const Figures& f) {
  std::printf("%-22s first probe %8.1f ms | web app loaded %8.1f ms | RSS %7.1f MB | "
              "invoke median %.2f ms, p99 %.2f ms, mean %.3f ms (of 10-call batch means)\n",
              name, f.first_probe_ms, f.loaded_ms, static_cast<double>(f.rss_kb) / 1024.0,
              f.median_ms, f.p99_ms, f.mean_ms);
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  static const std::regex pattern(R"(^http://(127\.0\.0\.2):(\d+)/?$)");
  std::smatch match;
  const std::string url = built_web_app_url();
  if (!std::regex_match(url, match, pattern) || !std::getenv("DISPLAY")) {
    std::fprintf(stderr,
                 "needs run_session.sh and a program built for http://127.0.0.2:PORT "
                 "(this one: %s)\n",
                 url.c_str());
    return 2;
  }
  const std::string host = match[1];
  const int port = std::stoi(match[2]);
  for (int run = 0; run < runs; ++run) {
    print("zanto-desktop", measure(host, port, {program_path()}, true));
    print("bare WebKitGTK window", measure(host, port, {ZANTO_BENCH_BASELINE, url + "/"}, false));
  }
  return 0;
}
