// The placement rule of a restored window, as a table of saved geometries and monitor layouts.
#include "framework/plugins/window_state/window_placement.h"

#include <gtest/gtest.h>

namespace fw::window_state {
namespace {

Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height,
                double scale = 1.0) {
  return Monitor{"m", {x, y}, {width, height}, scale};
}

WindowRecord record(std::optional<double> width, std::optional<double> height,
                    std::optional<std::int32_t> x, std::optional<std::int32_t> y) {
  WindowRecord saved;
  saved.width = width;
  saved.height = height;
  saved.x = x;
  saved.y = y;
  return saved;
}

struct Expected {
  std::optional<std::pair<double, double>> size;
  std::optional<std::pair<std::int32_t, std::int32_t>> position;
};

TEST(WindowPlacement, FitsTheSavedGeometryToTheMonitorsThereAreNow) {
  const std::vector<Monitor> one = {monitor(0, 0, 1280, 800)};
  // A 4K monitor at scale 2 to the right of a 1920 x 1080 one.
  const std::vector<Monitor> two = {monitor(0, 0, 1920, 1080), monitor(1920, 0, 3840, 2160, 2.0)};
  struct Case {
    std::string what;
    WindowRecord saved;
    std::vector<Monitor> monitors;
    Expected expected;
  };
  const std::vector<Case> cases = {
      {"fits as saved", record(800, 600, 100, 50), one, {{{800, 600}}, {{100, 50}}}},
      {"a size of 100 000", record(100000, 100000, 0, 0), one, {{{1280, 800}}, {{0, 0}}}},
      {"a size of 10^9", record(1e9, 1e9, std::nullopt, std::nullopt), one, {{{1280, 800}}, {}}},
      {"too wide only", record(5000, 600, 0, 100), one, {{{1280, 600}}, {{0, 100}}}},
      {"hanging off the right and bottom edges", record(800, 600, 1000, 700), one,
       {{{800, 600}}, {{480, 200}}}},
      {"a corner off every monitor: the first monitor, placed by the desktop",
       record(800, 600, -5000, 20), one, {{{800, 600}}, {}}},
      {"a corner beyond the end of the coordinates", record(800, 600, 2147483647, 2147483647),
       one, {{{800, 600}}, {}}},
      {"no size saved: the corner stays", record(std::nullopt, std::nullopt, 1200, 700), one,
       {{}, {{1200, 700}}}},
      {"on the second monitor, cut to its logical size", record(4000, 3000, 2000, 100), two,
       {{{1920, 1080}}, {{1920, 0}}}},
      {"on the second monitor, moved in by its physical size", record(1000, 500, 5000, 1500),
       two, {{{1000, 500}}, {{3760, 1160}}}},
      {"no monitor: nothing can be checked, nothing is restored", record(800, 600, 10, 10), {},
       {}},
      {"a monitor of no size is no monitor", record(800, 600, 0, 0), {monitor(0, 0, 0, 0)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto placement = fit_to_monitors(c.saved, c.monitors);
    ASSERT_EQ(placement.size.has_value(), c.expected.size.has_value());
    if (placement.size) {
      EXPECT_DOUBLE_EQ(placement.size->width, c.expected.size->first);
      EXPECT_DOUBLE_EQ(placement.size->height, c.expected.size->second);
    }
    ASSERT_EQ(placement.position.has_value(), c.expected.position.has_value());
    if (placement.position) {
      EXPECT_EQ(placement.position->x, c.expected.position->first);
      EXPECT_EQ(placement.position->y, c.expected.position->second);
    }
  }
}

} // namespace
} // namespace fw::window_state
