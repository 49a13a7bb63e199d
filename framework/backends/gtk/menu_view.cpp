/*
 * Builds a GTK menu bar or popup menu from a `Menu` model and routes item activations back through
 * `MenuActions`. Items with an id are indexed so their text and sensitivity can be changed later.
 * Predefined items fall back to default labels and shortcuts when the model gives none, and
 * shortcuts are installed only when an accelerator group is supplied.
 */
#include "framework/backends/gtk/menu_view.h"

#include "framework/backends/gtk/accelerator.h"

namespace fw::gtk {

std::string predefined_text(PredefinedItem which) {
  switch (which) {
  case PredefinedItem::Hide:
    return "Hide";
  case PredefinedItem::HideOthers:
    return "Hide Others";
  case PredefinedItem::CloseWindow:
    return "Close Window";
  case PredefinedItem::Undo:
    return "Undo";
  case PredefinedItem::Redo:
    return "Redo";
  case PredefinedItem::Cut:
    return "Cut";
  case PredefinedItem::Copy:
    return "Copy";
  case PredefinedItem::Paste:
    return "Paste";
  case PredefinedItem::SelectAll:
    return "Select All";
  case PredefinedItem::Fullscreen:
    return "Toggle Full Screen";
  case PredefinedItem::Minimize:
    return "Minimize";
  case PredefinedItem::Maximize:
    return "Maximize";
  }
  return {};
}

std::optional<std::string> predefined_accelerator(PredefinedItem which) {
  switch (which) {
  case PredefinedItem::CloseWindow:
    return "CmdOrCtrl+W";
  case PredefinedItem::Undo:
    return "CmdOrCtrl+Z";
  case PredefinedItem::Redo:
    return "CmdOrCtrl+Shift+Z";
  case PredefinedItem::Cut:
    return "CmdOrCtrl+X";
  case PredefinedItem::Copy:
    return "CmdOrCtrl+C";
  case PredefinedItem::Paste:
    return "CmdOrCtrl+V";
  case PredefinedItem::SelectAll:
    return "CmdOrCtrl+A";
  case PredefinedItem::Fullscreen:
    return "F11";
  default:
    return std::nullopt;
  }
}

// `root_` holds its own reference to the root widget, and the whole tree is built and shown in the
// constructor.
MenuView::MenuView(const Menu& menu, MenuShape shape, MenuActions actions,
                   GtkAccelGroup* accelerators)
    : actions_(std::move(actions)), accelerators_(accelerators),
      root_(retain(shape == MenuShape::MenuBar ? gtk_menu_bar_new() : gtk_menu_new())) {
  fill(root_.get(), menu.items);
  gtk_widget_show_all(root_.get());
}

MenuView::~MenuView() {
  // Signals are disconnected before the widgets are destroyed, so no `activate` handler runs with
  // entry data that is going away.
  connections_.clear();
  gtk_widget_destroy(root_.get());
}

void MenuView::fill(GtkWidget* shell, const std::vector<MenuItem>& items) {
  for (const auto& item : items)
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), make_item(item));
}

GtkWidget* MenuView::make_item(const MenuItem& item) {
  if (item.kind == MenuItemKind::Separator)
    return gtk_separator_menu_item_new();

  std::string text = item.text;
  if (item.kind == MenuItemKind::Predefined && text.empty())
    text = predefined_text(item.predefined);
  GtkWidget* widget = gtk_menu_item_new_with_label(text.c_str());
  gtk_widget_set_sensitive(widget, item.enabled);
  // `by_id_` is looked up with `equal_range`, so several widgets may share an id and all of them
  // are updated together.
  if (!item.id.empty())
    by_id_.emplace(item.id, widget);

  // Submenu items return here and get no `activate` handler or accelerator of their own; only
  // their children do.
  if (item.kind == MenuItemKind::Submenu) {
    GtkWidget* submenu = gtk_menu_new();
    if (accelerators_)
      gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators_);
    fill(submenu, item.children);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
    return widget;
  }

  auto accelerator = item.accelerator;
  if (!accelerator && item.kind == MenuItemKind::Predefined)
    accelerator = predefined_accelerator(item.predefined);
  if (accelerator)
    add_accelerator(widget, *accelerator);

  // The signal keeps the entry's address as its data, so `entries_` must keep its elements in
  // place for the view's lifetime.
  auto& entry = entries_.emplace_back(Entry{this, item.kind, item.id, item.predefined});
  connections_.push_back(connect_signal(widget, "activate", &MenuView::on_activate, &entry));
  return widget;
}

// Silently skips the shortcut when there is no group, when the text cannot be converted to GTK
// form, or when GTK parses it to key 0.
void MenuView::add_accelerator(GtkWidget* widget, const std::string& accelerator) {
  if (!accelerators_)
    return;
  auto gtk_form = to_gtk_accelerator(accelerator);
  if (!gtk_form)
    return;
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accelerator_parse(gtk_form->c_str(), &key, &modifiers);
  if (key != 0)
    gtk_widget_add_accelerator(widget, "activate", accelerators_, key, modifiers,
                               GTK_ACCEL_VISIBLE);
}

void MenuView::on_activate(GtkMenuItem*, gpointer data) {
  const auto& entry = *static_cast<const Entry*>(data);
  const MenuActions& actions = entry.view->actions_;
  try {
    if (entry.kind == MenuItemKind::Predefined) {
      if (actions.on_predefined)
        actions.on_predefined(entry.predefined);
    } else if (actions.on_item) {
      actions.on_item(entry.id);
    }
  } catch (...) {
  }
}

// Returns whether this menu has any item with `id`; the platform combines these results across all
// menus.
bool MenuView::set_text(const std::string& id, const std::string& text) {
  auto [first, last] = by_id_.equal_range(id);
  for (auto it = first; it != last; ++it)
    gtk_menu_item_set_label(GTK_MENU_ITEM(it->second), text.c_str());
  return first != last;
}

bool MenuView::set_enabled(const std::string& id, bool enabled) {
  auto [first, last] = by_id_.equal_range(id);
  for (auto it = first; it != last; ++it)
    gtk_widget_set_sensitive(it->second, enabled);
  return first != last;
}

} // namespace fw::gtk
