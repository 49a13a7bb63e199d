/*
 * Plain value types for window and monitor geometry: logical sizes as doubles, physical positions
 * and sizes as integers, and a monitor's scale factor.
 */
#pragma once

#include <cstdint>
#include <string>

namespace fw {

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
};

} // namespace fw
