// Start-up, memory and invoke figures of the GTK program against a bare WebKitGTK window and,
// where it is installed, `chromium --app`, all loading the same page (bench_web_app.mjs):
//   - exec -> the web app's load event: the page stamps its load event on the wall clock
//     (performance.timeOrigin + now), the clock this program stamps the exec with;
//   - the resident memory of the whole process tree (UI, WebKit web and network processes;
//     Chromium's browser, zygotes and renderers) once the page has been idle for 3 s;
//   - invoke round trip p50/p99 over 1000 sequential calls, each timed alone in the page (served
//     cross-origin isolated, so performance.now() is not coarsened), and throughput with 1000
//     calls in flight: `plugin:event|unlisten` and `set_keep_in_background` in the program, a
//     raw script message in the bare window.
// The contenders run one after another in interleaved rounds (the order turns each round) and the
// table gives medians. Prints figures; asserts nothing.
//
//   tests/e2e/run_session.sh build/bench/bench/gtk/gtk_startup_bench [ROUNDS=10]
// With ZANTO_BENCH_OTHER_PROGRAM=PATH another build of the program (one built for the same web-app
// address) runs as one more contender.
#include "tests/e2e/program/program_session.h"

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <thread>
#include <unistd.h>

using namespace zanto::test;
using namespace std::chrono_literals;

namespace {

constexpr auto kIdleBeforeMemory = 3s;
constexpr const char* kChromium = "/usr/bin/chromium";
constexpr const char* kChromiumName = "`chromium --app`";

double epoch_ms_now() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct InvokeFigures {
  double p50_ms = -1;
  double p99_ms = -1;
  double per_second = -1;
};

struct RunFigures {
  // Milestones after the exec, from the server's log: the probe's request (the shell only) and
  // the request for the web app's page.
  std::optional<double> probe_ms;
  std::optional<double> page_request_ms;
  std::optional<double> load_ms;
  std::optional<double> rss_mb;
  std::string rss_by_process; // "NAME×COUNT MB, …"
  // After the invoke runs: a bare window's UI process only starts JavaScriptCore for its first
  // script message, which the shell's loader has sent before the idle reading.
  std::optional<double> rss_after_invoke_mb;
  std::map<std::string, InvokeFigures> invoke; // by case name
};

std::string describe(const std::map<std::string, NamedRss>& by_name) {
  std::string text;
  char buffer[96];
  for (const auto& [name, entry] : by_name) {
    std::snprintf(buffer, sizeof buffer, "%s%s×%zu %.0f", text.empty() ? "" : ", ", name.c_str(),
                  entry.processes, static_cast<double>(entry.rss_kb) / 1024.0);
    text += buffer;
  }
  return text;
}

struct Contender {
  std::string name;
  std::vector<std::string> argv;
};

// Runs `argv` with its output silenced (Chromium is chatty); `exec` keeps the process id, so the
// tree below it is the contender's.
std::vector<std::string> quietly(const std::vector<std::string>& argv) {
  std::vector<std::string> wrapped{"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/null 2>&1"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

// Ends the contender and waits (bounded) until none of its processes is left, so that the next
// run starts on a quiet machine.
void end_tree(std::optional<ChildProcess>& program) {
  if (!program)
    return;
  const pid_t root = program->pid();
  std::vector<pid_t> tree;
  for (const auto& name : {"WebKitWebProces", "WebKitNetworkPr", "chromium"})
    for (pid_t pid : descendants_named(root, name))
      tree.push_back(pid);
  program.reset(); // SIGTERM and reap
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  for (pid_t pid : tree) {
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    ::kill(pid, SIGKILL);
  }
}

RunFigures run_once(const std::string& host, int port, const Contender& contender) {
  RunFigures figures;
  ProgramFolders folders;
  auto web_app = FixtureWebApp::start(host, port);
  if (!web_app) {
    std::fprintf(stderr, "bench web app: %s\n", web_app.error().c_str());
    return figures;
  }
  const double exec_ms = epoch_ms_now();
  std::optional<ChildProcess> program;
  if (auto spawned = ChildProcess::spawn(quietly(contender.argv), ChildPipes::Inherit))
    program.emplace(std::move(*spawned));
  else {
    std::fprintf(stderr, "%s: %s\n", contender.name.c_str(), spawned.error().c_str());
    return figures;
  }
  if (auto loaded = web_app->wait_report("loaded", 60s)) {
    const auto& value = (*loaded)["value"];
    figures.load_ms = value.value("epochMs", 0.0) - exec_ms;
    for (const auto& line : web_app->lines) {
      const std::string request = line.value("request", "");
      const double at = line.value("at", 0.0) - exec_ms;
      if (request == "HEAD /login" && !figures.probe_ms)
        figures.probe_ms = at;
      else if (request == "GET /" && !figures.page_request_ms)
        figures.page_request_ms = at;
    }
    if (!value.value("isolated", false))
      std::fprintf(stderr, "%s: the page is not cross-origin isolated; its clock is coarse\n",
                   contender.name.c_str());
    std::this_thread::sleep_for(kIdleBeforeMemory);
    figures.rss_mb = static_cast<double>(tree_rss_kb(program->pid())) / 1024.0;
    figures.rss_by_process = describe(tree_rss_by_name(program->pid()));
    if (web_app->post("/control/go", 10s))
      if (auto timing = web_app->wait_report("invoke", 180s))
        for (const auto& entry : (*timing)["value"]["cases"])
          figures.invoke[entry.value("name", "")] =
              InvokeFigures{entry.value("p50Ms", -1.0), entry.value("p99Ms", -1.0),
                            entry.value("perSecond", -1.0)};
    if (!figures.invoke.empty())
      figures.rss_after_invoke_mb = static_cast<double>(tree_rss_kb(program->pid())) / 1024.0;
  } else {
    std::fprintf(stderr, "%s: the page did not report its load\n", contender.name.c_str());
  }
  end_tree(program);
  return figures;
}

double median(std::vector<double> values) {
  if (values.empty())
    return -1;
  std::ranges::sort(values);
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct Summary {
  double probe_ms = -1;
  double page_request_ms = -1;
  double load_ms = -1;
  double rss_mb = -1;
  double rss_after_invoke_mb = -1;
  std::map<std::string, InvokeFigures> invoke;
  std::size_t runs = 0;
};

Summary summarise(const std::vector<RunFigures>& runs) {
  Summary summary;
  std::vector<double> probes;
  std::vector<double> page_requests;
  std::vector<double> loads;
  std::vector<double> memory;
  std::vector<double> memory_after_invoke;
  std::map<std::string, std::vector<InvokeFigures>> invoke;
  for (const auto& run : runs) {
    if (run.probe_ms)
      probes.push_back(*run.probe_ms);
    if (run.page_request_ms)
      page_requests.push_back(*run.page_request_ms);
    if (run.load_ms)
      loads.push_back(*run.load_ms);
    if (run.rss_mb)
      memory.push_back(*run.rss_mb);
    if (run.rss_after_invoke_mb)
      memory_after_invoke.push_back(*run.rss_after_invoke_mb);
    for (const auto& [name, figures] : run.invoke)
      invoke[name].push_back(figures);
  }
  summary.probe_ms = median(probes);
  summary.page_request_ms = median(page_requests);
  summary.load_ms = median(loads);
  summary.rss_mb = median(memory);
  summary.rss_after_invoke_mb = median(memory_after_invoke);
  summary.runs = loads.size();
  for (const auto& [name, list] : invoke) {
    std::vector<double> p50, p99, rate;
    for (const auto& f : list) {
      p50.push_back(f.p50_ms);
      p99.push_back(f.p99_ms);
      rate.push_back(f.per_second);
    }
    summary.invoke[name] = InvokeFigures{median(p50), median(p99), median(rate)};
  }
  return summary;
}

// A command name in a Markdown cell: its "|" would end the cell.
std::string cell_text(const std::string& name) {
  std::string text;
  for (char c : name)
    text += c == '|' ? std::string("\\|") : std::string(1, c);
  return text;
}

std::string invoke_cell(const Summary& s, const char* what) {
  std::string cell;
  char buffer[160];
  for (const auto& [raw_name, f] : s.invoke) {
    const std::string name = cell_text(raw_name);
    if (std::string_view(what) == "latency")
      std::snprintf(buffer, sizeof buffer, "%.3f / %.2f ms (`%s`)", f.p50_ms, f.p99_ms,
                    name.c_str());
    else
      std::snprintf(buffer, sizeof buffer, "%.1f k/s (`%s`)", f.per_second / 1000.0, name.c_str());
    cell += cell.empty() ? buffer : std::string(", ") + buffer;
  }
  return cell;
}

void print_table(const std::vector<Contender>& contenders, const std::vector<Summary>& summaries,
                 int rounds) {
  std::printf("\nMedians of %d interleaved rounds (runs with a load event in brackets)\n\n|",
              rounds);
  for (std::size_t i = 0; i < contenders.size(); ++i)
    std::printf(" | %s (%zu)", contenders[i].name.c_str(), summaries[i].runs);
  std::printf(" |\n|---");
  for (std::size_t i = 0; i < contenders.size(); ++i)
    std::printf("|---");
  std::printf("|\n| exec → web app's load event");
  for (const auto& s : summaries)
    std::printf(" | %.0f ms", s.load_ms);
  std::printf(" |\n| exec → the loader's probe request");
  for (const auto& s : summaries) {
    if (s.probe_ms < 0)
      std::printf(" | ");
    else
      std::printf(" | %.0f ms", s.probe_ms);
  }
  std::printf(" |\n| exec → the web app page's request");
  for (const auto& s : summaries)
    std::printf(" | %.0f ms", s.page_request_ms);
  std::printf(" |\n| total RSS of all processes, 3 s after load");
  for (const auto& s : summaries)
    std::printf(" | %.0f MB", s.rss_mb);
  std::printf(" |\n| total RSS after the invoke runs");
  for (const auto& s : summaries) {
    if (s.rss_after_invoke_mb < 0)
      std::printf(" | ");
    else
      std::printf(" | %.0f MB", s.rss_after_invoke_mb);
  }
  std::printf(" |\n| sequential invoke round trip p50 / p99");
  for (const auto& s : summaries)
    std::printf(" | %s", invoke_cell(s, "latency").c_str());
  std::printf(" |\n| 1000 invokes in flight");
  for (const auto& s : summaries)
    std::printf(" | %s", invoke_cell(s, "throughput").c_str());
  std::printf(" |\n");
}

// The goals, as ratios of this run's medians; figures only, nothing fails.
void print_goals(const std::vector<Contender>& contenders, const std::vector<Summary>& summaries) {
  const Summary& shell = summaries[0];
  const Summary& bare = summaries[1];
  const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
  std::printf("\nGoals\n");
  const double load_ratio = shell.load_ms / bare.load_ms;
  std::printf("- exec → load: %.2f × the bare window (goal ≤ 1.10): %s\n", load_ratio,
              verdict(load_ratio <= 1.10));
  for (std::size_t i = 0; i < contenders.size(); ++i) {
    if (contenders[i].name != kChromiumName)
      continue;
    const double chromium_ratio = shell.load_ms / summaries[i].load_ms;
    std::printf("- exec → load: %.2f × chromium --app (goal ≤ 0.60): %s\n", chromium_ratio,
                verdict(chromium_ratio <= 0.60));
  }
  const double extra_mb = shell.rss_mb - bare.rss_mb;
  std::printf("- total RSS: bare window %+.0f MB (goal ≤ +15 MB): %s\n", extra_mb,
              verdict(extra_mb <= 15));
  if (shell.rss_after_invoke_mb > 0 && bare.rss_after_invoke_mb > 0)
    std::printf("  (after the invoke runs, both having used their script messages: %+.0f MB)\n",
                shell.rss_after_invoke_mb - bare.rss_after_invoke_mb);
  const auto raw = bare.invoke.find("raw script message");
  if (raw == bare.invoke.end())
    return;
  for (const auto& [name, f] : shell.invoke) {
    const double p50_ratio = f.p50_ms / raw->second.p50_ms;
    const double rate_ratio = f.per_second / raw->second.per_second;
    std::printf("- `%s`: p50 %.2f × raw (goal ≤ 1.3): %s; p99 %.2f ms (goal < 1.5): %s; "
                "in flight %.2f × raw (goal ≥ 0.6): %s\n",
                name.c_str(), p50_ratio, verdict(p50_ratio <= 1.3), f.p99_ms,
                verdict(f.p99_ms < 1.5), rate_ratio, verdict(rate_ratio >= 0.6));
  }
}

} // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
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
  if (!std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"))
    std::fprintf(stderr, "note: WEBKIT_DISABLE_COMPOSITING_MODE is not set; run_session.sh sets "
                         "it\n");

  // ZANTO_BENCH_BARE_SIZE=WIDTHxHEIGHT sizes the bare window (800x600 unless set), say as the
  // shell's main window (1440x900), to tell the window size's share of the memory apart.
  std::vector<std::string> bare{ZANTO_BENCH_BASELINE, url + "/"};
  if (const char* size = std::getenv("ZANTO_BENCH_BARE_SIZE"); size && *size)
    bare.emplace_back(size);
  std::vector<Contender> contenders{{"the shell", {program_path()}},
                                    {"a bare WebKitGTK window", bare}};
  // Another build of the program (say, of the main branch) as one more column, for a before and
  // after in one run.
  if (const char* before = std::getenv("ZANTO_BENCH_OTHER_PROGRAM"); before && *before)
    contenders.push_back({"the shell (other build)", {before}});
  const bool with_chromium = ::access(kChromium, X_OK) == 0;
  ProgramFolders chromium_profile; // one profile, so every round starts it the same way
  if (with_chromium)
    contenders.push_back(
        {kChromiumName,
         {kChromium, "--app=" + url + "/", "--no-sandbox", "--no-first-run",
          "--no-default-browser-check", "--password-store=basic",
          "--user-data-dir=" + (chromium_profile.root() / "chromium").string()}});
  else
    std::printf("note: %s is not installed; no `chromium --app` column\n", kChromium);

  std::vector<std::vector<RunFigures>> runs(contenders.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
      const std::size_t which = (turn + static_cast<std::size_t>(round)) % contenders.size();
      auto figures = run_once(host, port, contenders[which]);
      std::printf("round %2d  %-24s probe %7.1f  page request %7.1f  load %7.1f ms  RSS %6.1f MB "
                  "(after invokes %6.1f)",
                  round + 1, contenders[which].name.c_str(), figures.probe_ms.value_or(-1),
                  figures.page_request_ms.value_or(-1), figures.load_ms.value_or(-1),
                  figures.rss_mb.value_or(-1), figures.rss_after_invoke_mb.value_or(-1));
      for (const auto& [name, f] : figures.invoke)
        std::printf("  %s %.3f/%.2f ms %.1f k/s", name.c_str(), f.p50_ms, f.p99_ms,
                    f.per_second / 1000.0);
      std::printf("\n          RSS by process (MB): %s\n", figures.rss_by_process.c_str());
      std::fflush(stdout);
      runs[which].push_back(std::move(figures));
    }
  }
  std::vector<Summary> summaries;
  for (const auto& list : runs)
    summaries.push_back(summarise(list));
  print_table(contenders, summaries, rounds);
  print_goals(contenders, summaries);
  std::printf("\nThe machine may be shared: compare the ratios of one run, not absolute figures "
              "across runs.\n");
  return 0;
}
