#pragma once

#include "framework/core/error.h"
#include "framework/core/platform.h"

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

// The images a tray icon shows here: the TraySpec's untinted icons in place of a template glyph,
// since neither SNI hosts nor XEmbed trays tint template images; otherwise its one image.
// Pure; any thread.
std::vector<TrayImage> images_shown(const TraySpec& spec);

} // namespace fw::gtk
