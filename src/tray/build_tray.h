#pragma once

#include "framework/core/app.h"
#include "src/tray/tray_state.h"

namespace zanto {

// The notification-area icon "main": the product glyph (with the colour icon at the sizes tray
// hosts draw, for platforms that do not tint the glyph), the tooltip "Zanto" and the tray menu;
// a left click reaches on_tray_icon_event instead of opening the menu. The first failure (the
// glyph, the icon) is returned and no icon is left behind by this call. Called once by the
// setup step; main thread or any other.
[[nodiscard]] fw::Result<TrayState> build_tray(const fw::AppHandle& app);

} // namespace zanto
