/*
 * Decodes the embedded glyph and colour icons and fills a tray specification with them, the menu
 * and the tooltip. It then creates tray "main" with the menu and icon handlers. It answers handles
 * to the tray and to its workspace and approvals items.
 */
#include "src/tray/build_tray.h"

#include "framework/image/png_decode.h"
#include "src/tray/tray_events.h"
#include "src/tray/tray_glyph.h"
#include "src/tray/tray_menu.h"
#include "src/tray/tray_texts.h"

namespace zanto {

namespace {

constexpr std::string_view kTrayId = "main";

} // namespace

fw::Result<TrayState> build_tray(const fw::AppHandle& app) {
  fw::TraySpec spec;
  spec.id = std::string(kTrayId);
  spec.menu = tray_menu();
  auto glyph = fw::decode_png(tray_glyph_png());
  if (!glyph)
    return std::unexpected(glyph.error());
  spec.icon_width = glyph->width;
  spec.icon_height = glyph->height;
  spec.icon_rgba = std::move(glyph->rgba);
  spec.icon_is_template = true;
  // The colour icons are added in the order tray_colour_icons_png gives them, from 22 to 48
  // pixels; a bad one stops this before any tray is created.
  for (const auto png : tray_colour_icons_png()) {
    auto icon = fw::decode_png(png);
    if (!icon)
      return std::unexpected(icon.error());
    spec.untinted_icons.push_back({icon->width, icon->height, std::move(icon->rgba)});
  }
  spec.tooltip = std::string(kTrayProductName);
  spec.menu_on_left_click = false;
  if (auto created = app.create_tray(std::move(spec), on_tray_menu_event, on_tray_icon_event);
      !created)
    return std::unexpected(created.error());
  return TrayState{fw::TrayHandle(app, std::string(kTrayId)),
                   fw::MenuItemHandle(app, std::string(kTrayWorkspaceId)),
                   fw::MenuItemHandle(app, std::string(kTrayApprovalsId))};
}

} // namespace zanto
