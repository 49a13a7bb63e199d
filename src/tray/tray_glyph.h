#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zanto {

// The tray's glyph as PNG bytes: 36 x 36, 8-bit RGBA, black on transparent. Drawn at build time
// by scripts/make_icon.py.
std::span<const std::uint8_t> tray_glyph_png();

// The colour application icon as PNG bytes at the sizes notification-area hosts draw (22, 24, 32
// and 48 pixels square), shown where the glyph would not be tinted to suit the panel. Drawn at
// build time by scripts/make_icon.py.
std::array<std::span<const std::uint8_t>, 4> tray_colour_icons_png();

} // namespace zanto
