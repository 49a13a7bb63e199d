/*
 * Collects the four embedded colour icon PNGs into one array in ascending size order: 22, 24, 32
 * and 48 pixels.
 */
#include "src/tray/tray_glyph.h"

namespace zanto {

// Generated from the PNGs by cmake/embed_bytes.cmake (src/CMakeLists.txt).
std::span<const std::uint8_t> tray_icon_22_png();
std::span<const std::uint8_t> tray_icon_24_png();
std::span<const std::uint8_t> tray_icon_32_png();
std::span<const std::uint8_t> tray_icon_48_png();

std::array<std::span<const std::uint8_t>, 4> tray_colour_icons_png() {
  return {tray_icon_22_png(), tray_icon_24_png(), tray_icon_32_png(), tray_icon_48_png()};
}

} // namespace zanto
