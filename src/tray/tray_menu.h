#pragma once

#include "framework/core/menu.h"

#include <string_view>

namespace zanto {

// Every tray id begins with "tray-" and no id of the menu bar does, so one handler never sees
// the other's items as its own.
inline constexpr std::string_view kTrayWorkspaceId = "tray-workspace";
inline constexpr std::string_view kTrayApprovalsId = "tray-approvals";

// The tray menu as it is at start-up: 13 entries, the workspace and review lines first and
// disabled. Pure; any thread.
fw::Menu tray_menu();

} // namespace zanto
