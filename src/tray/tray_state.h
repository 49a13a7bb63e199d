#pragma once

#include "framework/core/menu_handles.h"

namespace zanto {

// Shared state: the notification-area icon and the two menu lines that change while the program
// runs. Registered by the setup step and never replaced. It holds only handles (the texts live
// in the menu itself), so any thread may use it without a lock.
struct TrayState {
  fw::TrayHandle icon;
  fw::MenuItemHandle workspace_item;
  fw::MenuItemHandle approvals_item;
};

} // namespace zanto
