#include "src/tray/update_tray.h"

#include "src/tray/tray_texts.h"

namespace zanto {

void update_tray(const TrayState& tray, std::uint32_t count,
                 const std::optional<std::string>& workspace) {
  // The tray is decoration: a line that could not change keeps its old text and nobody is told.
  (void)tray.approvals_item.set_text(review_text(count));
  (void)tray.approvals_item.set_enabled(count != 0);
  if (workspace)
    (void)tray.workspace_item.set_text(workspace_label(*workspace));
  (void)tray.icon.set_tooltip(tray_tooltip(count));
}

} // namespace zanto
