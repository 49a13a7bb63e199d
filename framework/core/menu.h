#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fw {

// Items whose action the platform supplies; their text may be left empty for the platform's own.
enum class PredefinedItem {
  Hide,
  HideOthers,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Fullscreen,
  Minimize,
  Maximize,
};

enum class MenuItemKind { Normal, Separator, Submenu, Predefined };

// One model for the menu bar and the tray menu; each backend draws it. Ids and texts belong to
// the program, never to the toolkit.
struct MenuItem {
  MenuItemKind kind = MenuItemKind::Normal;
  std::string id;
  std::string text;
  bool enabled = true;
  // Framework syntax: "CmdOrCtrl+Shift+N", "CmdOrCtrl+\\", "Alt+Shift+Space".
  std::optional<std::string> accelerator;
  PredefinedItem predefined = PredefinedItem::Hide;
  std::vector<MenuItem> children;

  static MenuItem item(std::string id, std::string text,
                       std::optional<std::string> accelerator = {}, bool enabled = true) {
    MenuItem m;
    m.id = std::move(id);
    m.text = std::move(text);
    m.accelerator = std::move(accelerator);
    m.enabled = enabled;
    return m;
  }
  static MenuItem separator() {
    MenuItem m;
    m.kind = MenuItemKind::Separator;
    return m;
  }
  static MenuItem submenu(std::string text, std::vector<MenuItem> children) {
    MenuItem m;
    m.kind = MenuItemKind::Submenu;
    m.text = std::move(text);
    m.children = std::move(children);
    return m;
  }
  static MenuItem predefined_item(PredefinedItem which, std::string text = {}) {
    MenuItem m;
    m.kind = MenuItemKind::Predefined;
    m.predefined = which;
    m.text = std::move(text);
    return m;
  }
};

struct Menu {
  std::vector<MenuItem> items;
};

// Finds an item by id anywhere in the tree; nullptr when absent.
MenuItem* find_menu_item(std::vector<MenuItem>& items, std::string_view id);

} // namespace fw
