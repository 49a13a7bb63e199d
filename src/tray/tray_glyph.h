#pragma once

#include <cstdint>
#include <span>

namespace zanto {

// The tray's glyph as PNG bytes: 36 x 36, 8-bit RGBA, black on transparent. Drawn at build time
// by scripts/make_icon.py.
std::span<const std::uint8_t> tray_glyph_png();

} // namespace zanto
