/*
 * Exports one tray icon as an org.kde.StatusNotifierItem D-Bus object. export_on registers the
 * item with an introspected interface and a vtable whose callbacks receive the item as user data.
 * Property reads go through property, which builds each value from the item's current id, icon,
 * tooltip and menu path. set_icon and set_tooltip replace those fields and emit change signals so
 * hosts read them again. Method calls are answered at once and then routed to the activate or
 * context-menu callback, and the destructor unregisters the object so callbacks into the item end.
 */
#include "framework/backends/gtk/status_notifier_item.h"

#include "framework/backends/gtk/glib_ptr.h"

namespace fw::gtk {
namespace {

constexpr const char* kInterface = "org.kde.StatusNotifierItem";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
  // Parsed once and kept for the process's life: GDBus holds on to it per registration.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // A failed parse leaves node null for good, so every later export_on then fails.
  return node ? g_dbus_node_info_lookup_interface(node, kInterface) : nullptr;
}

// A new, floating, empty a(iiay) for properties that carry no images; the enclosing variant or
// GDBus takes ownership of it.
GVariant* no_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

GVariant* pixmaps(const StatusNotifierItem::Icon& icon) {
  std::vector<GVariant*> entries;
  for (const auto& pixmap : icon) {
    // Pixmaps without bytes are left out, so the array may be shorter than the icon, or empty.
    if (pixmap.argb.empty())
      continue;
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(),
                                                pixmap.argb.size(), sizeof(std::uint8_t));
    // The @ay form takes the byte variant as built; it and each tuple are floating and end up
    // owned by the array.
    entries.push_back(g_variant_new("(ii@ay)", pixmap.width, pixmap.height, bytes));
  }
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), entries.data(), entries.size());
}

} // namespace

Result<std::unique_ptr<StatusNotifierItem>>
StatusNotifierItem::export_on(GDBusConnection* connection, std::string object_path, std::string id,
                              Icon icon, std::string tooltip, std::string menu_path,
                              Callbacks callbacks) {
  GDBusInterfaceInfo* info = interface_info();
  if (!info)
    return fail("Could not describe the tray icon on the session bus");
  // The item is built before registering because GDBus is given its heap address as user data;
  // moving the unique_ptr out afterwards keeps that address.
  std::unique_ptr<StatusNotifierItem> item(
      new StatusNotifierItem(connection, std::move(object_path), std::move(id), std::move(icon),
                             std::move(tooltip), std::move(menu_path), std::move(callbacks)));
  // Static because GDBus keeps the vtable pointer while the object stays registered; there is no
  // set_property, since every property is read-only.
  static const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};
  GErrorSlot error;
  item->registration_ = g_dbus_connection_register_object(
      connection, item->object_path_.c_str(), info, &vtable, item.get(), nullptr, error.out());
  // On failure the item is destroyed with registration_ still zero, so its destructor unregisters
  // nothing.
  if (!item->registration_)
    return fail(std::string("Could not publish the tray icon: ") + error.message());
  return item;
}

StatusNotifierItem::StatusNotifierItem(GDBusConnection* connection, std::string object_path,
                                       std::string id, Icon icon, std::string tooltip,
                                       std::string menu_path, Callbacks callbacks)
    : connection_(connection), object_path_(std::move(object_path)), id_(std::move(id)),
      icon_(std::move(icon)), tooltip_(std::move(tooltip)), menu_path_(std::move(menu_path)),
      callbacks_(std::move(callbacks)) {}

// Unregistering stops GDBus from calling into this item once it is freed.
StatusNotifierItem::~StatusNotifierItem() {
  if (registration_)
    g_dbus_connection_unregister_object(connection_, registration_);
}

void StatusNotifierItem::set_tooltip(std::string tooltip) {
  tooltip_ = std::move(tooltip);
  // Title is served from the tooltip as well, so both signals go out.
  emit("NewTitle");
  emit("NewToolTip");
}

void StatusNotifierItem::set_icon(Icon icon) {
  icon_ = std::move(icon);
  emit("NewIcon");
}

void StatusNotifierItem::emit(const char* signal) {
  // A null destination broadcasts the signal, and no arguments are attached; this file emits only
  // NewTitle, NewToolTip and NewIcon.
  g_dbus_connection_emit_signal(connection_, nullptr, object_path_.c_str(), kInterface, signal,
                                nullptr, nullptr);
}

// Returns a new floating value for each known property, or null for a name it does not know, which
// on_get_property turns into an error.
GVariant* StatusNotifierItem::property(const gchar* name) const {
  const std::string_view which = name;
  if (which == "Category")
    return g_variant_new_string("ApplicationStatus");
  if (which == "Id")
    return g_variant_new_string(id_.c_str());
  // Hosts that show no tooltip show the title instead.
  if (which == "Title")
    return g_variant_new_string(tooltip_.c_str());
  if (which == "Status")
    return g_variant_new_string("Active");
  if (which == "WindowId")
    return g_variant_new_int32(0);
  if (which == "IconPixmap")
    return pixmaps(icon_);
  // This item keeps no overlay or attention images, so these report an empty array, and the
  // matching names below report an empty string.
  if (which == "OverlayIconPixmap" || which == "AttentionIconPixmap")
    return no_pixmaps();
  if (which == "IconName" || which == "IconThemePath" || which == "OverlayIconName" ||
      which == "AttentionIconName" || which == "AttentionMovieName")
    return g_variant_new_string("");
  // Tooltip struct: an empty icon name, no images, the tooltip text as its title and an empty
  // description.
  if (which == "ToolTip")
    return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), tooltip_.c_str(), "");
  if (which == "ItemIsMenu")
    return g_variant_new_boolean(FALSE);
  // menu_path_ must be a valid D-Bus object path for GVariant to accept it.
  if (which == "Menu")
    return g_variant_new_object_path(menu_path_.c_str());
  return nullptr;
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*,
                                              const gchar*, const gchar* name, GError** error,
                                              gpointer self) {
  // GDBus takes the returned floating value; a null return is paired with the error set here.
  GVariant* value = static_cast<StatusNotifierItem*>(self)->property(name);
  if (!value)
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
  return value;
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const gchar*, const gchar*,
                                        const gchar*, const gchar* method, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  const std::string_view which = method;
  // Answer first: a handler may end the loop or take its time, and the host must not wait.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // Activate's x and y are not read.
  if (which == "Activate") {
    if (item->callbacks_.on_activate)
      item->callbacks_.on_activate();
  } else if (which == "ContextMenu") {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Reads the two coordinates of the (ii) signature declared for ContextMenu.
    g_variant_get(parameters, "(ii)", &x, &y);
    if (item->callbacks_.on_context_menu)
      item->callbacks_.on_context_menu(x, y);
  }
  // SecondaryActivate (middle click) and Scroll have no meaning for the program.
}

} // namespace fw::gtk
