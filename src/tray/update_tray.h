#pragma once

#include "src/tray/tray_state.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zanto {

// Shows `count` posts waiting for review (the review line, enabled while any wait, and the
// tooltip) and, when given, the workspace name. Each of the four changes is tried whatever
// became of the others; failures are dropped. Any thread.
void update_tray(const TrayState& tray, std::uint32_t count,
                 const std::optional<std::string>& workspace);

} // namespace zanto
