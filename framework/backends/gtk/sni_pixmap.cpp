/*
 * Converts RGBA pixel buffers to the byte order a StatusNotifierItem pixmap uses, and picks which
 * tray images to show.
 */
#include "framework/backends/gtk/sni_pixmap.h"

namespace fw::gtk {

Result<std::vector<std::uint8_t>> rgba_to_sni_argb(std::span<const std::uint8_t> rgba,
                                                  std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > kMaxTrayIconSide || height > kMaxTrayIconSide)
    return fail("The tray icon must be between 1 and 1024 pixels on each side");
  const std::size_t pixels = std::size_t{width} * height;
  if (rgba.size() != pixels * 4)
    return fail("The tray icon must be width * height RGBA pixels");
  std::vector<std::uint8_t> argb(rgba.size());
  // Moves alpha to the front of each 4-byte pixel: RGBA 10,20,30,255 becomes 255,10,20,30.
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    argb[i] = rgba[i + 3];
    argb[i + 1] = rgba[i];
    argb[i + 2] = rgba[i + 1];
    argb[i + 3] = rgba[i + 2];
  }
  return argb;
}

std::vector<TrayImage> images_shown(const TraySpec& spec) {
  // Only a template icon that has untinted replacements uses them; every other spec shows its
  // single image.
  if (spec.icon_is_template && !spec.untinted_icons.empty())
    return spec.untinted_icons;
  return {TrayImage{spec.icon_width, spec.icon_height, spec.icon_rgba}};
}

} // namespace fw::gtk
