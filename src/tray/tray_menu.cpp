/*
 * Builds the tray menu from a constant table: entries with empty ids become separators, and the
 * others become items with their text, enabled flag and optional accelerator.
 */
#include "src/tray/tray_menu.h"

#include "src/tray/tray_texts.h"

#include <optional>
#include <string>

namespace zanto {

namespace {

// One row of the tray menu; a default-constructed Entry, written {}, has an empty id and so
// becomes a separator.
struct Entry {
  std::string_view id; // empty: a separator
  std::string_view text;
  bool enabled;
  std::string_view accelerator; // empty: none
};

// Item 1 shows the workspace and is never enabled; item 2 is enabled while posts wait.
constexpr Entry kEntries[] = {
    {kTrayWorkspaceId, kTrayProductName, false, ""},
    {kTrayApprovalsId, kNoPostsWaiting, false, ""},
    {},
    {"tray-new-post", "New Post", true, "CmdOrCtrl+N"},
    {"tray-kefo", "Ask Kefo\u2026", true, "Alt+Shift+Space"},
    {"tray-search", "Search\u2026", true, "CmdOrCtrl+K"},
    {},
    {"tray-open", "Open Zanto", true, ""},
    {"tray-calendar", "Calendar", true, ""},
    {"tray-settings", "Settings\u2026", true, "CmdOrCtrl+,"},
    {"tray-updates", "Check for Updates\u2026", true, ""},
    {},
    {"tray-quit", "Quit Zanto", true, "CmdOrCtrl+Q"},
};

} // namespace

fw::Menu tray_menu() {
  fw::Menu menu;
  for (const auto& entry : kEntries) {
    if (entry.id.empty()) {
      menu.items.push_back(fw::MenuItem::separator());
      continue;
    }
    // Only a non-empty table string becomes an accelerator; otherwise nullopt is passed.
    std::optional<std::string> accelerator;
    if (!entry.accelerator.empty())
      accelerator = std::string(entry.accelerator);
    // Item ids are the strings on_tray_menu_event matches, and the first two are the items
    // build_tray keeps handles to.
    menu.items.push_back(fw::MenuItem::item(std::string(entry.id), std::string(entry.text),
                                            std::move(accelerator), entry.enabled));
  }
  return menu;
}

} // namespace zanto
