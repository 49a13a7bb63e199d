#pragma once

#include "framework/core/error.h"

#include <cstdint>
#include <span>
#include <vector>

namespace fw::gtk {

// Tray icons larger than this on either side are refused rather than copied onto the bus.
inline constexpr std::uint32_t kMaxTrayIconSide = 1024;

// Turns straight RGBA pixels into the pixmap bytes a StatusNotifierItem publishes: one 32-bit
// ARGB word per pixel in network byte order, that is A, R, G, B. Pure; any thread.
[[nodiscard]] Result<std::vector<std::uint8_t>>
rgba_to_sni_argb(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

} // namespace fw::gtk
