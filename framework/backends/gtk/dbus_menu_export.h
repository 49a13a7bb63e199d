#pragma once

#include "framework/backends/gtk/glib_ptr.h"
#include "framework/backends/gtk/menu_view.h"
#include "framework/core/menu.h"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace fw::gtk {

// One fw::Menu published on the session bus through libdbusmenu, the way a tray host reads
// and drives a StatusNotifierItem's menu. Item ids, texts and enabled state follow the model
// while the program runs; a host's "clicked" event on an enabled item reaches `actions`.
// libdbusmenu finds the session bus by itself; without one the menu is simply not seen.
// Main thread only.
class DbusMenuExport {
public:
  DbusMenuExport(std::string object_path, const Menu& menu, MenuActions actions);
  ~DbusMenuExport();
  DbusMenuExport(const DbusMenuExport&) = delete;
  DbusMenuExport& operator=(const DbusMenuExport&) = delete;

  const std::string& object_path() const { return object_path_; }
  void set_menu(const Menu& menu);
  // Both answer whether an item with that id exists here.
  bool set_text(const std::string& id, const std::string& text);
  bool set_enabled(const std::string& id, bool enabled);

private:
  struct Entry {
    DbusMenuExport* owner;
    MenuItemKind kind;
    std::string id;
    PredefinedItem predefined;
    // Kept here: a host may send "clicked" for an item the user could not have picked.
    bool enabled;
  };

  void fill(DbusmenuMenuitem* parent, const std::vector<MenuItem>& items);
  GObjectPtr<DbusmenuMenuitem> make_item(const MenuItem& item);
  static void on_activated(DbusmenuMenuitem* item, guint timestamp, gpointer entry);

  std::string object_path_;
  MenuActions actions_;
  GObjectPtr<DbusmenuServer> server_;
  GObjectPtr<DbusmenuMenuitem> root_;
  std::list<Entry> entries_;
  std::multimap<std::string, std::pair<DbusmenuMenuitem*, Entry*>> by_id_;
  std::vector<SignalConnection> connections_;
};

// dbusmenu reads "_" as a mnemonic mark; a literal one is written twice.
std::string dbusmenu_label(const std::string& text);

} // namespace fw::gtk
