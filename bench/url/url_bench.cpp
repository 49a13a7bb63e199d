// URL parse throughput over bench/url/typical_urls.txt, next to Node's figure for the same list.
//
//   url_bench [URLS.txt] [SECONDS]
//
// Build with -DCMAKE_BUILD_TYPE=Release for meaningful figures.

#include "framework/url/url.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Blank lines are skipped, so a trailing newline does not count as a URL. A file that cannot be
// opened gives an empty list, which main reports as "no URLs".
std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

enum class Work { Parse, ParseAndHref };

// Returns URLs per second. It first runs 200 untimed warm-up rounds over the list, then timed
// batches of 100 rounds until `seconds` have passed. The clock is read only between batches, so
// the run can go over by up to one batch. With 50 URLs, each batch adds 5000 to `parsed`.
double measure(const std::vector<std::string>& urls, double seconds, Work work) {
  std::size_t sink = 0;
  const auto round = [&] {
    for (const std::string& u : urls) {
      const auto url = fw::url::parse(u);
      if (url) {
        // `sink` takes a length from each parsed URL so the parse has a use. Parse reads only
        // scheme(), while ParseAndHref also pays for building href(). URLs that fail to parse
        // still count in `parsed`.
        sink += work == Work::ParseAndHref ? url->href().size() : url->scheme().size();
      }
    }
  };
  for (int i = 0; i < 200; ++i) {
    round();
  }
  std::size_t parsed = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  while (elapsed < seconds) {
    for (int i = 0; i < 100; ++i) {
      round();
      parsed += urls.size();
    }
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  }
  if (sink == 42) {
    std::cout << ""; // keeps the work observable
  }
  return static_cast<double>(parsed) / elapsed;
}

// Runs node_bench.mjs over the same list for the same time, with stderr discarded. Returns the
// text after "urls_per_second": up to the next comma, or empty if the pipe cannot be opened or the
// key is absent.
std::string node_figure(const std::string& urls_path, double seconds) {
  const std::string command = "node " + std::string(URL_BENCH_DIR) + "/node_bench.mjs " +
                              urls_path + " " + std::to_string(seconds) + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return {};
  }
  std::string output;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
    output += chunk;
  }
  pclose(pipe);
  const std::string key = "\"urls_per_second\":";
  const std::size_t at = output.find(key);
  if (at == std::string::npos) {
    return {};
  }
  // For output {"urls_per_second":123456,"n":3} this gives "123456". When no comma follows, find
  // returns npos and substr takes the rest of the output.
  return output.substr(at + key.size(), output.find(',', at) - at - key.size());
}

} // namespace

int main(int argc, char** argv) {
  const std::string urls_path =
      argc > 1 ? argv[1] : std::string(URL_BENCH_DIR) + "/typical_urls.txt";
  const double seconds = argc > 2 ? std::stod(argv[2]) : 2.0;
  const std::vector<std::string> urls = read_lines(urls_path);
  if (urls.empty()) {
    std::cerr << "url_bench: no URLs in " << urls_path << "\n";
    return 1;
  }
  std::printf("%zu typical URLs, %.1f s per figure\n", urls.size(), seconds);
  std::printf("fw::url::parse           %12.0f URLs/s\n", measure(urls, seconds, Work::Parse));
  std::printf("fw::url::parse + href()  %12.0f URLs/s\n",
              measure(urls, seconds, Work::ParseAndHref));
  // An empty figure means node could not be run or printed no figure.
  const std::string node = node_figure(urls_path, seconds);
  if (node.empty()) {
    std::printf("node new URL()           (node not available)\n");
  } else {
    std::printf("node new URL()           %12.0f URLs/s\n", std::stod(node));
  }
  return 0;
}
