#pragma once

#include "framework/backends/gtk/glib_ptr.h"
#include "framework/core/menu.h"

#include <functional>
#include <gtk/gtk.h>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fw::gtk {

struct MenuActions {
  std::function<void(const std::string& id)> on_item;
  std::function<void(PredefinedItem which)> on_predefined;
};

enum class MenuShape { MenuBar, PopupMenu };

// GTK widgets drawn from one fw::Menu, with the items findable by id so their text and enabled
// state can follow the model while the program runs. Main thread only.
class MenuView {
public:
  // `accelerators` may be null (a tray menu has no window to hold them). Items whose accelerator
  // does not parse are still shown, without the accelerator.
  MenuView(const Menu& menu, MenuShape shape, MenuActions actions, GtkAccelGroup* accelerators);
  ~MenuView();
  MenuView(const MenuView&) = delete;
  MenuView& operator=(const MenuView&) = delete;

  GtkWidget* widget() const { return root_.get(); }
  // Both answer whether an item with that id exists here.
  bool set_text(const std::string& id, const std::string& text);
  bool set_enabled(const std::string& id, bool enabled);

private:
  struct Entry {
    MenuView* view;
    MenuItemKind kind;
    std::string id;
    PredefinedItem predefined;
  };

  void fill(GtkWidget* shell, const std::vector<MenuItem>& items);
  GtkWidget* make_item(const MenuItem& item);
  void add_accelerator(GtkWidget* widget, const std::string& accelerator);
  static void on_activate(GtkMenuItem* item, gpointer entry);

  MenuActions actions_;
  GtkAccelGroup* accelerators_;
  GObjectPtr<GtkWidget> root_;
  std::list<Entry> entries_;
  std::multimap<std::string, GtkWidget*> by_id_;
  std::vector<SignalConnection> connections_;
};

// The text and accelerator a predefined item shows when the program gives none.
std::string predefined_text(PredefinedItem which);
std::optional<std::string> predefined_accelerator(PredefinedItem which);

} // namespace fw::gtk
