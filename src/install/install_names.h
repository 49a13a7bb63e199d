#pragma once

#include <string_view>

namespace zanto {

// The names under which the install step puts the program on the desktop: its desktop entry
// (applications/zanto-desktop.desktop) and its icon in the icon theme
// (icons/hicolor/256x256/apps/zanto-desktop.png). cmake/linux_install.cmake and
// scripts/install-desktop.sh write the same names; notifications name both, so desktops show the
// icon and group them under the program.
inline constexpr std::string_view kDesktopEntryName = "zanto-desktop";
inline constexpr std::string_view kIconName = "zanto-desktop";

} // namespace zanto
