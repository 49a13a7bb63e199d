/*
 * Builds the menu bar as seven submenus in this order: Zanto, File, Edit, View, Go, Window, Help.
 * Custom items carry an id, a label and sometimes an accelerator; the other entries are taken from
 * the framework's PredefinedItem set. The 22 custom ids are all distinct, and each build_app_menu
 * call creates a fresh tree.
 */
#include "src/menu/app_menu.h"

namespace zanto {

namespace {

using fw::MenuItem;
using fw::PredefinedItem;

// Shorthand for a framework-provided entry such as Copy or Minimize.
MenuItem predefined(PredefinedItem which) {
  return MenuItem::predefined_item(which);
}

MenuItem zanto_menu() {
  return MenuItem::submenu("Zanto", {
                                        MenuItem::item("about", "About Zanto"),
                                        MenuItem::item("check-updates", "Check for Updates\u2026"),
                                        MenuItem::separator(),
                                        MenuItem::item("settings", "Settings\u2026", "CmdOrCtrl+,"),
                                        MenuItem::separator(),
                                        MenuItem::item("sign-out", "Sign Out"),
                                        MenuItem::separator(),
                                        predefined(PredefinedItem::Hide),
                                        predefined(PredefinedItem::HideOthers),
                                        MenuItem::separator(),
                                        MenuItem::item("quit", "Quit Zanto", "CmdOrCtrl+Q"),
                                    });
}

// New Post and New Kefo Chat share N and differ only by Shift; CloseWindow is the predefined close
// entry.
MenuItem file_menu() {
  return MenuItem::submenu("File", {
                                       MenuItem::item("new-post", "New Post", "CmdOrCtrl+N"),
                                       MenuItem::item("new-kefo-chat", "New Kefo Chat",
                                                      "CmdOrCtrl+Shift+N"),
                                       MenuItem::separator(),
                                       predefined(PredefinedItem::CloseWindow),
                                   });
}

// Only predefined entries, so this submenu has no custom id.
MenuItem edit_menu() {
  return MenuItem::submenu("Edit", {
                                       predefined(PredefinedItem::Undo),
                                       predefined(PredefinedItem::Redo),
                                       MenuItem::separator(),
                                       predefined(PredefinedItem::Cut),
                                       predefined(PredefinedItem::Copy),
                                       predefined(PredefinedItem::Paste),
                                       predefined(PredefinedItem::SelectAll),
                                   });
}

// Four section jumps on 1 to 4, then search and sidebar, then reload and zoom (0 resets, =
// enlarges, - shrinks). The source string "CmdOrCtrl+\\" is the single backslash key.
MenuItem view_menu() {
  return MenuItem::submenu("View", {
                                       MenuItem::item("go-home", "Home", "CmdOrCtrl+1"),
                                       MenuItem::item("go-kefo", "Kefo", "CmdOrCtrl+2"),
                                       MenuItem::item("go-content", "Content", "CmdOrCtrl+3"),
                                       MenuItem::item("go-calendar", "Calendar", "CmdOrCtrl+4"),
                                       MenuItem::separator(),
                                       MenuItem::item("search", "Search", "CmdOrCtrl+K"),
                                       MenuItem::item("toggle-sidebar", "Toggle Sidebar",
                                                      "CmdOrCtrl+\\"),
                                       MenuItem::separator(),
                                       MenuItem::item("reload", "Reload", "CmdOrCtrl+R"),
                                       MenuItem::item("zoom-reset", "Actual Size", "CmdOrCtrl+0"),
                                       MenuItem::item("zoom-in", "Zoom In", "CmdOrCtrl+="),
                                       MenuItem::item("zoom-out", "Zoom Out", "CmdOrCtrl+-"),
                                       MenuItem::separator(),
                                       predefined(PredefinedItem::Fullscreen),
                                   });
}

// Back and Forward on "[" and "]".
MenuItem go_menu() {
  return MenuItem::submenu("Go", {
                                     MenuItem::item("back", "Back", "CmdOrCtrl+["),
                                     MenuItem::item("forward", "Forward", "CmdOrCtrl+]"),
                                 });
}

// Minimize and Maximize only, both predefined.
MenuItem window_menu() {
  return MenuItem::submenu("Window", {
                                         predefined(PredefinedItem::Minimize),
                                         predefined(PredefinedItem::Maximize),
                                     });
}

// Three custom items, none with an accelerator.
MenuItem help_menu() {
  return MenuItem::submenu("Help", {
                                       MenuItem::item("help", "Zanto Help Center"),
                                       MenuItem::item("shortcuts", "Keyboard Shortcuts"),
                                       MenuItem::item("report-issue", "Report an Issue"),
                                   });
}

} // namespace

// The app handle is unused and this always returns a menu, never a failure.
fw::Result<fw::Menu> build_app_menu(const fw::AppHandle&) {
  // The submenus appear in this order.
  return fw::Menu{{zanto_menu(), file_menu(), edit_menu(), view_menu(), go_menu(), window_menu(),
                   help_menu()}};
}

} // namespace zanto
