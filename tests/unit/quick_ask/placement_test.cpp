#include "src/quick_ask/placement.h"

#include <gtest/gtest.h>
#include <limits>

namespace zanto {
namespace {

using Limits = std::numeric_limits<std::int32_t>;

TEST(SaturatingI32, TruncatesTowardsZeroSaturatesAndMapsNanToZero) {
  const struct {
    double value;
    std::int32_t expected;
  } cases[] = {
      {0.0, 0},
      {1.9, 1},
      {-1.9, -1},
      {-0.5, 0},
      {2147483646.7, 2147483646},
      {2147483647.0, Limits::max()},
      {2147483648.0, Limits::max()},
      {1e300, Limits::max()},
      {std::numeric_limits<double>::infinity(), Limits::max()},
      {-2147483648.0, Limits::min()},
      {-2147483649.5, Limits::min()},
      {-std::numeric_limits<double>::infinity(), Limits::min()},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(saturating_i32(c.value), c.expected) << c.value;
}

fw::Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h,
                    double scale) {
  return fw::Monitor{"m", {x, y}, {w, h}, scale};
}

TEST(QuickAskPosition, CentresOnTheMonitorUnderTheCursor) {
  const std::vector<fw::Monitor> monitors = {monitor(0, 0, 1920, 1080, 1.0),
                                             monitor(1920, 0, 2880, 1620, 1.5)};
  const struct {
    fw::PhysicalPosition cursor;
    std::optional<fw::PhysicalPosition> expected;
  } cases[] = {
      {{0, 0}, fw::PhysicalPosition{640, 804}},
      {{1919, 1079}, fw::PhysicalPosition{640, 804}},
      // Scale 1.5: the left edge at mx + (mw - 960) / 2, the top at my + mh - 414.
      {{2500, 10}, fw::PhysicalPosition{1920 + 960, 1620 - 414}},
      // The right edge of the first monitor is the second monitor's left edge.
      {{1920, 500}, fw::PhysicalPosition{1920 + 960, 1620 - 414}},
      // The first monitor's bottom edge belongs to no monitor here.
      {{500, 1080}, std::nullopt},
      {{4800, 10}, std::nullopt},
      {{-1, 10}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cursor.x) + "," + std::to_string(c.cursor.y));
    const auto position = quick_ask_position(monitors, c.cursor);
    ASSERT_EQ(position.has_value(), c.expected.has_value());
    if (position) {
      EXPECT_EQ(position->x, c.expected->x);
      EXPECT_EQ(position->y, c.expected->y);
    }
  }
  EXPECT_FALSE(quick_ask_position({}, {0, 0}));
}

TEST(QuickAskPosition, TakesTheFirstOfOverlappingMonitorsAndTruncatesFractions) {
  // A mirrored pair: the first in the list wins. 1365 - 640 leaves an odd half pixel.
  const std::vector<fw::Monitor> monitors = {monitor(0, 0, 1365, 767, 1.0),
                                             monitor(0, 0, 1920, 1080, 2.0)};
  const auto position = quick_ask_position(monitors, {100, 100});
  ASSERT_TRUE(position);
  EXPECT_EQ(position->x, 362);
  EXPECT_EQ(position->y, 491);
  // Negative fractions truncate towards zero too: -1 + (1 - 640 * 1.25) / 2 = -400.5.
  const auto left = quick_ask_position({monitor(-1, -10, 1, 10, 1.25)}, {-1, -1});
  ASSERT_TRUE(left);
  EXPECT_EQ(left->x, -400);
  EXPECT_EQ(left->y, -345);
}

TEST(QuickAskPosition, SaturatesAtTheEdgesOfTheCoordinateRange) {
  const auto far_right = quick_ask_position(
      {monitor(Limits::max() - 10, 0, 4000000000u, 100, 1.0)}, {Limits::max(), 50});
  ASSERT_TRUE(far_right) << "a monitor reaching past the 32-bit range still holds the cursor";
  EXPECT_EQ(far_right->x, Limits::max());
  EXPECT_EQ(far_right->y, 100 - 276);
  // An absurd scale pushes the bar past the lower bound; not a number puts it at 0.
  const auto huge_scale =
      quick_ask_position({monitor(0, 0, 100, 100, 1e12)}, {0, 0});
  ASSERT_TRUE(huge_scale);
  EXPECT_EQ(huge_scale->x, Limits::min());
  EXPECT_EQ(huge_scale->y, Limits::min());
  const auto nan_scale = quick_ask_position(
      {monitor(0, 0, 100, 100, std::numeric_limits<double>::quiet_NaN())}, {0, 0});
  ASSERT_TRUE(nan_scale);
  EXPECT_EQ(nan_scale->x, 0);
  EXPECT_EQ(nan_scale->y, 0);
}

} // namespace
} // namespace zanto
