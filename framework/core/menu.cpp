/*
 * Searches a menu tree depth first, in order, and returns the first item whose id matches.
 */
#include "framework/core/menu.h"

namespace fw {

MenuItem* find_menu_item(std::vector<MenuItem>& items, std::string_view id) {
  for (auto& item : items) {
    // Submenus and separators never match, but their children are still searched.
    if (item.kind != MenuItemKind::Submenu && item.kind != MenuItemKind::Separator && item.id == id)
      return &item;
    if (auto* found = find_menu_item(item.children, id))
      return found;
  }
  return nullptr;
}

} // namespace fw
