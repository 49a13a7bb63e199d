/*
 * Plays a tray panel on the session bus with synchronous calls, each bounded by a 5-second
 * timeout. registered_item reads the watcher's list once. find_item repeats that read whenever the
 * watcher signals a new registration, until an item matches or 20 seconds pass. The property
 * readers share property, which unwraps the "(v)" reply of Properties.Get, and check the value's
 * type before reading it. menu and click talk to the item's dbusmenu object at the path the caller
 * passes.
 */
#include "tests/e2e/backend_smoke/tray_client.h"

#include <memory>
#include <utility>

namespace zanto::test {
namespace {

// Milliseconds each blocking D-Bus call here may wait before it fails.
constexpr int kCallTimeoutMs = 5000;

// Deleter that drops one reference, so a VariantPtr releases its variant when it goes out of
// scope.
struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// g_variant_get_child_value returns a new reference, which the VariantPtr takes over.
VariantPtr child(GVariant* container, gsize index) {
  return VariantPtr(g_variant_get_child_value(container, index));
}

} // namespace

// Connection errors are dropped: bus_ stays null without a session bus, and find_item and
// registered_item then answer nullopt.
TrayClient::TrayClient() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}

TrayClient::~TrayClient() {
  if (bus_)
    g_object_unref(bus_);
}

std::optional<TrayClient::Item>
TrayClient::find_item(const std::function<bool(const Item&)>& wanted) {
  if (!bus_)
    return std::nullopt;
  GMainContext* context = g_main_context_new();
  // Pushed as the thread default, the new context receives the subscription's signal callback and
  // the timeout, and only the loop below iterates it.
  g_main_context_push_thread_default(context);
  bool changed = false;
  // The callback only raises `changed`; the signal's arguments are ignored and the list is read
  // again instead.
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus_, nullptr, "org.kde.StatusNotifierWatcher", "StatusNotifierItemRegistered",
      "/StatusNotifierWatcher", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
          gpointer flag) { *static_cast<bool*>(flag) = true; },
      &changed, nullptr);
  bool expired = false;
  // After 20 seconds the guard sets `expired`, which also wakes the blocking iteration below;
  // without it the loop could wait forever when nothing registers.
  GSource* guard = g_timeout_source_new_seconds(20);
  g_source_set_callback(
      guard,
      +[](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired, nullptr);
  g_source_attach(guard, context);

  // Read once before waiting, because the item may have registered before the subscription
  // existed.
  auto found = registered_item(wanted);
  while (!found && !expired) {
    g_main_context_iteration(context, TRUE);
    // std::exchange reads and clears the flag, so several signals handled in one iteration cost
    // one query.
    if (std::exchange(changed, false))
      found = registered_item(wanted);
  }
  g_source_destroy(guard);
  g_source_unref(guard);
  // Unsubscribing before the context is popped and released keeps the callback, which points at
  // the local `changed`, from running after this frame.
  g_dbus_connection_signal_unsubscribe(bus_, subscription);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return found;
}

std::optional<TrayClient::Item>
TrayClient::registered_item(const std::function<bool(const Item&)>& wanted) {
  if (!bus_)
    return std::nullopt;
  // Reads the watcher's RegisteredStatusNotifierItems through Properties.Get; a reply not of type
  // "(v)" fails the call and gives null.
  VariantPtr reply(g_dbus_connection_call_sync(
      bus_, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
      "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
  if (!reply)
    return std::nullopt;
  VariantPtr boxed = child(reply.get(), 0);
  VariantPtr items(g_variant_get_variant(boxed.get()));
  for (gsize i = 0; i < g_variant_n_children(items.get()); ++i) {
    VariantPtr listed = child(items.get(), i);
    const std::string entry = g_variant_get_string(listed.get(), nullptr);
    // Watchers list "SERVICE" or "SERVICE/PATH"; a bare service means the usual path.
    const auto slash = entry.find('/');
    // "org.example.App" becomes {"org.example.App", "/StatusNotifierItem"}; ":1.5/tray/1" becomes
    // {":1.5", "/tray/1"}, the path keeping its leading slash.
    Item item = slash == std::string::npos
                    ? Item{entry, "/StatusNotifierItem"}
                    : Item{entry.substr(0, slash), entry.substr(slash)};
    // An empty `wanted` accepts the first listed entry.
    if (!wanted || wanted(item))
      return item;
  }
  return std::nullopt;
}

// Returns an owned reference to the unwrapped property value, or null when the call failed;
// callers wrap it in a VariantPtr.
GVariant* TrayClient::property(const Item& item, const char* name) {
  VariantPtr reply(g_dbus_connection_call_sync(
      bus_, item.service.c_str(), item.path.c_str(), "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
  if (!reply)
    return nullptr;
  VariantPtr boxed = child(reply.get(), 0);
  return g_variant_get_variant(boxed.get());
}

std::optional<std::string> TrayClient::string_property(const Item& item, const char* name) {
  VariantPtr value(property(item, name));
  // Object paths pass as well, since the Menu property is an object path and g_variant_get_string
  // reads both types.
  if (!value || (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING) &&
                 !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_OBJECT_PATH)))
    return std::nullopt;
  return std::string(g_variant_get_string(value.get(), nullptr));
}

std::optional<bool> TrayClient::bool_property(const Item& item, const char* name) {
  VariantPtr value(property(item, name));
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN))
    return std::nullopt;
  return g_variant_get_boolean(value.get()) != FALSE;
}

std::optional<std::vector<TrayClient::Pixmap>> TrayClient::icon_pixmaps(const Item& item) {
  VariantPtr value(property(item, "IconPixmap"));
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE("a(iiay)")))
    return std::nullopt;
  std::vector<Pixmap> pixmaps;
  for (gsize i = 0; i < g_variant_n_children(value.get()); ++i) {
    VariantPtr entry = child(value.get(), i);
    Pixmap pixmap;
    VariantPtr bytes;
    GVariant* raw_bytes = nullptr;
    // "@ay" hands over a new reference to the byte array, which `bytes` releases at the end of the
    // iteration.
    g_variant_get(entry.get(), "(ii@ay)", &pixmap.width, &pixmap.height, &raw_bytes);
    bytes.reset(raw_bytes);
    gsize size = 0;
    const auto* data =
        static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes.get(), &size, 1));
    pixmap.bytes.assign(data, data + size);
    pixmaps.push_back(std::move(pixmap));
  }
  return pixmaps;
}

std::optional<std::string> TrayClient::tooltip_title(const Item& item) {
  VariantPtr value(property(item, "ToolTip"));
  // The ToolTip struct is (icon name, icon pixmaps, title, description), so child 2 is the title.
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE("(sa(iiay)ss)")))
    return std::nullopt;
  VariantPtr title = child(value.get(), 2);
  return std::string(g_variant_get_string(title.get(), nullptr));
}

bool TrayClient::call_item(const Item& item, const char* method) {
  // Item methods take x and y; both are 0. True means only that the call returned without error,
  // since no reply type is checked.
  VariantPtr reply(g_dbus_connection_call_sync(
      bus_, item.service.c_str(), item.path.c_str(), "org.kde.StatusNotifierItem", method,
      g_variant_new("(ii)", 0, 0), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
      nullptr));
  return reply != nullptr;
}

std::optional<std::vector<TrayClient::MenuEntry>> TrayClient::menu(const Item& item,
                                                                   const std::string& menu_path) {
  // Parent 0 is the root, depth -1 asks for the whole tree and an empty property list asks for
  // every property.
  VariantPtr reply(g_dbus_connection_call_sync(
      bus_, item.service.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "GetLayout",
      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)),
      G_VARIANT_TYPE("(u(ia{sv}av))"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
  if (!reply)
    return std::nullopt;
  // Child 0 of the reply is the layout revision; child 2 of the root is its children, each boxed
  // in a variant.
  VariantPtr root = child(reply.get(), 1);
  VariantPtr children = child(root.get(), 2);
  std::vector<MenuEntry> entries;
  for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
    VariantPtr boxed = child(children.get(), i);
    VariantPtr layout(g_variant_get_variant(boxed.get()));
    VariantPtr id = child(layout.get(), 0);
    VariantPtr properties = child(layout.get(), 1);
    MenuEntry entry;
    entry.id = g_variant_get_int32(id.get());
    // Absent properties have dbusmenu's defaults.
    const gchar* text = nullptr;
    // "&s" borrows the string from `properties`, which stays alive while it is copied into the
    // entry.
    entry.type = g_variant_lookup(properties.get(), "type", "&s", &text) ? text : "standard";
    entry.label = g_variant_lookup(properties.get(), "label", "&s", &text) ? text : "";
    gboolean enabled = TRUE;
    // g_variant_lookup leaves `enabled` at TRUE when the key is absent.
    g_variant_lookup(properties.get(), "enabled", "b", &enabled);
    entry.enabled = enabled != FALSE;
    // Each element of "aas" is one key combination given as key names; the lookup returns a new
    // reference or null, released below.
    GVariant* shortcut = g_variant_lookup_value(properties.get(), "shortcut", G_VARIANT_TYPE("aas"));
    if (shortcut) {
      for (gsize k = 0; k < g_variant_n_children(shortcut); ++k) {
        VariantPtr combination = child(shortcut, k);
        // The strings are borrowed from the variant, so g_free releases only the array.
        const gchar** keys = g_variant_get_strv(combination.get(), nullptr);
        std::vector<std::string>& out = entry.shortcut.emplace_back();
        for (const gchar** key = keys; *key; ++key)
          out.emplace_back(*key);
        g_free(keys);
      }
      g_variant_unref(shortcut);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool TrayClient::click(const Item& item, const std::string& menu_path, std::int32_t id) {
  // Sends Event(id, "clicked", int32 0, timestamp 0); true means the call returned without error,
  // even for an entry the program ignores.
  VariantPtr reply(g_dbus_connection_call_sync(
      bus_, item.service.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "Event",
      g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
  return reply != nullptr;
}

} // namespace zanto::test
