/*
 * Publishes a menu model as a libdbusmenu item tree. set_menu rebuilds the tree through fill and
 * make_item and hands the root to the server. Each clickable item gets an Entry in a std::list,
 * whose addresses stay stable, plus an entry in the id index. Its activation signal carries that
 * Entry to on_activated, which dispatches to MenuActions.
 */
#include "framework/backends/gtk/dbus_menu_export.h"

#include "framework/backends/gtk/accelerator.h"

#include <gtk/gtk.h>

namespace fw::gtk {
namespace {

// dbusmenu's "shortcut" property: one key combination as its modifier names and key name.
GVariant* shortcut_variant(const std::string& accelerator) {
  // An accelerator that fails conversion or parses to no key yields nullptr, so the item gets no
  // shortcut.
  auto gtk_syntax = to_gtk_accelerator(accelerator);
  if (!gtk_syntax)
    return nullptr;
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accelerator_parse(gtk_syntax->c_str(), &key, &modifiers);
  const gchar* key_name = key ? gdk_keyval_name(key) : nullptr;
  if (!key_name)
    return nullptr;
  GVariantBuilder parts;
  g_variant_builder_init(&parts, G_VARIANT_TYPE("as"));
  // Modifier names go in this fixed order, then the key name, as the one inner array of an "aas"
  // value holding a single combination.
  const std::pair<GdkModifierType, const char*> names[] = {
      {GDK_CONTROL_MASK, DBUSMENU_MENUITEM_SHORTCUT_CONTROL},
      {GDK_MOD1_MASK, DBUSMENU_MENUITEM_SHORTCUT_ALT},
      {GDK_SHIFT_MASK, DBUSMENU_MENUITEM_SHORTCUT_SHIFT},
      {GDK_SUPER_MASK, DBUSMENU_MENUITEM_SHORTCUT_SUPER},
  };
  for (const auto& [mask, name] : names)
    if (modifiers & mask)
      g_variant_builder_add(&parts, "s", name);
  g_variant_builder_add(&parts, "s", key_name);
  GVariantBuilder combinations;
  g_variant_builder_init(&combinations, G_VARIANT_TYPE("aas"));
  g_variant_builder_add_value(&combinations, g_variant_builder_end(&parts));
  return g_variant_builder_end(&combinations);
}

} // namespace

std::string dbusmenu_label(const std::string& text) {
  std::string label;
  label.reserve(text.size());
  for (char c : text) {
    label += c;
    if (c == '_')
      label += '_';
  }
  return label;
}

DbusMenuExport::DbusMenuExport(std::string object_path, const Menu& menu, MenuActions actions)
    : object_path_(std::move(object_path)), actions_(std::move(actions)),
      server_(adopt(dbusmenu_server_new(object_path_.c_str()))) {
  set_menu(menu);
}

DbusMenuExport::~DbusMenuExport() {
  // Disconnecting first keeps handlers from running with Entry pointers while the rest is torn
  // down.
  connections_.clear();
  server_.reset();
  root_.reset();
}

void DbusMenuExport::set_menu(const Menu& menu) {
  // Handlers and the id index point at Entry objects, so both are cleared before entries_ is.
  connections_.clear();
  by_id_.clear();
  entries_.clear();
  auto root = adopt(dbusmenu_menuitem_new());
  fill(root.get(), menu.items);
  // The server takes its own reference; the old tree goes once nothing points into it.
  dbusmenu_server_set_root(server_.get(), root.get());
  root_ = std::move(root);
}

void DbusMenuExport::fill(DbusmenuMenuitem* parent, const std::vector<MenuItem>& items) {
  for (const auto& item : items) {
    auto child = make_item(item);
    dbusmenu_menuitem_child_append(parent, child.get());
  }
}

GObjectPtr<DbusmenuMenuitem> DbusMenuExport::make_item(const MenuItem& item) {
  auto node = adopt(dbusmenu_menuitem_new());
  DbusmenuMenuitem* raw = node.get();
  // Separators carry only their type: no label, Entry or activation handler.
  if (item.kind == MenuItemKind::Separator) {
    dbusmenu_menuitem_property_set(raw, DBUSMENU_MENUITEM_PROP_TYPE,
                                   "separator");
    return node;
  }
  std::string text = item.text;
  std::optional<std::string> accelerator = item.accelerator;
  // Predefined items fall back to their standard text and accelerator only where the model left
  // these unset.
  if (item.kind == MenuItemKind::Predefined) {
    if (text.empty())
      text = predefined_text(item.predefined);
    if (!accelerator)
      accelerator = predefined_accelerator(item.predefined);
  }
  dbusmenu_menuitem_property_set(raw, DBUSMENU_MENUITEM_PROP_LABEL, dbusmenu_label(text).c_str());
  dbusmenu_menuitem_property_set_bool(raw, DBUSMENU_MENUITEM_PROP_ENABLED, item.enabled);
  if (accelerator)
    if (GVariant* shortcut = shortcut_variant(*accelerator))
      dbusmenu_menuitem_property_set_variant(raw, DBUSMENU_MENUITEM_PROP_SHORTCUT, shortcut);

  // A submenu gets no Entry, so it is not activatable here, and set_text or set_enabled with its
  // id answers false.
  if (item.kind == MenuItemKind::Submenu) {
    dbusmenu_menuitem_property_set(raw, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                   DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
    fill(raw, item.children);
    return node;
  }
  Entry& entry =
      entries_.emplace_back(Entry{this, item.kind, item.id, item.predefined, item.enabled});
  // Items without an id still get an Entry and stay clickable, but they cannot be updated by id.
  if (!item.id.empty())
    by_id_.emplace(item.id, std::make_pair(raw, &entry));
  connections_.push_back(
      connect_signal(raw, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, on_activated, &entry));
  return node;
}

bool DbusMenuExport::set_text(const std::string& id, const std::string& text) {
  auto [first, last] = by_id_.equal_range(id);
  for (auto it = first; it != last; ++it)
    dbusmenu_menuitem_property_set(it->second.first, DBUSMENU_MENUITEM_PROP_LABEL,
                                   dbusmenu_label(text).c_str());
  return first != last;
}

bool DbusMenuExport::set_enabled(const std::string& id, bool enabled) {
  auto [first, last] = by_id_.equal_range(id);
  for (auto it = first; it != last; ++it) {
    // The Entry copy is updated too, because on_activated reads it and not the dbusmenu property.
    it->second.second->enabled = enabled;
    dbusmenu_menuitem_property_set_bool(it->second.first, DBUSMENU_MENUITEM_PROP_ENABLED,
                                        enabled);
  }
  return first != last;
}

void DbusMenuExport::on_activated(DbusmenuMenuitem*, guint, gpointer data) {
  const auto* entry = static_cast<const Entry*>(data);
  // Clicks on disabled items are ignored, and a missing callback in `actions` is skipped silently.
  if (!entry->enabled)
    return;
  const auto& actions = entry->owner->actions_;
  if (entry->kind == MenuItemKind::Predefined) {
    if (actions.on_predefined)
      actions.on_predefined(entry->predefined);
  } else if (actions.on_item) {
    actions.on_item(entry->id);
  }
}

} // namespace fw::gtk
