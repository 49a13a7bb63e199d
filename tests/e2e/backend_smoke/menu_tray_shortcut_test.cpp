// Menus, the tray item and global shortcuts of the GTK backend, driven from outside the process
// the way a user would: keys through the X server (xdotool) and tray clicks over D-Bus.
#include "framework/core/platform.h"
#include "tests/e2e/backend_smoke/foreign_key_grab.h"
#include "tests/e2e/backend_smoke/smoke_host.h"

#include <cstdlib>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <utility>

namespace zanto::test {
namespace {

constexpr const char* kPolicy = "default-src 'self'";

void run_command(const std::string& command) {
  (void)std::system(command.c_str());
}

class DesktopInputTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    if (IsSkipped())
      return;
    host->assets["/index.html"] =
        html_page("<!doctype html><html><head><script src=\"/loaded.js\"></script></head>"
                  "<body><input id=\"field\" value=\"text\"></body></html>",
                  kPolicy);
    host->assets["/loaded.js"] =
        script_file("addEventListener('load', () => window.__FW_INTERNALS__.invoke('loaded'));");
  }

  void TearDown() override {
    for (auto& worker : workers)
      worker.join();
  }

  // Runs `action` off the loop (xdotool, D-Bus clients) so the loop keeps answering.
  void off_loop(std::function<void()> action) { workers.emplace_back(std::move(action)); }

  fw::WindowSpec main_spec() const {
    fw::WindowSpec spec;
    spec.label = "main";
    spec.url = "index.html";
    spec.title = "smoke";
    return spec;
  }

  std::vector<std::thread> workers;
};

TEST_F(DesktopInputTest, MenuAcceleratorsActivateEnabledItemsOnly) {
  fw::Menu menu;
  menu.items.push_back(fw::MenuItem::submenu(
      "File", {fw::MenuItem::item("new", "New", "CmdOrCtrl+Shift+N"), fw::MenuItem::separator(),
               fw::MenuItem::item("open", "Open", "CmdOrCtrl+O"),
               fw::MenuItem::predefined_item(fw::PredefinedItem::Copy)}));
  std::optional<fw::Result<>> rename;
  std::optional<fw::Result<>> unknown;
  host->commands["loaded"] = [&](fw::PageCall& call) {
    call.settle(true, nullptr);
    rename = platform->set_menu_item_text("new", "New Window");
    unknown = platform->set_menu_item_enabled("missing", false);
    ASSERT_TRUE(platform->set_focus("main"));
    off_loop([] { run_command("xdotool key --clearmodifiers ctrl+shift+n"); });
  };
  host->menu_event_hook = [&](const std::string& id) {
    if (id == "new") {
      // Disabled items ignore their accelerator: the next event must be "open".
      ASSERT_TRUE(platform->set_menu_item_enabled("new", false));
      off_loop([] { run_command("xdotool key --clearmodifiers ctrl+shift+n ctrl+o"); });
    } else {
      platform->quit(0);
    }
  };

  ASSERT_TRUE(host->run([&] {
    ASSERT_TRUE(platform->set_app_menu(menu));
    ASSERT_TRUE(platform->create_window(main_spec()));
  }));
  ASSERT_TRUE(rename && *rename);
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(*unknown);
  EXPECT_EQ(host->menu_events, (std::vector<std::string>{"new", "open"}));
}

TEST_F(DesktopInputTest, GlobalShortcutFiresOnPressAndRefusesTakenCombinations) {
  std::vector<bool> states;
  std::optional<fw::Result<>> duplicate;
  std::optional<fw::Result<>> taken;
  ASSERT_TRUE(host->run([&] {
    ASSERT_TRUE(platform->register_shortcut("Alt+Shift+Space", [&](bool pressed) {
      states.push_back(pressed);
      platform->quit(0);
    }));
    duplicate = platform->register_shortcut("Alt+Shift+Space", [](bool) {});
    {
      ForeignKeyGrab grab("F9", ForeignKeyGrab::Modifier::Control);
      ASSERT_TRUE(grab);
      taken = platform->register_shortcut("CmdOrCtrl+F9", [](bool) {});
    }
    off_loop([] { run_command("xdotool key alt+shift+space"); });
  }));
  EXPECT_EQ(states, std::vector<bool>{true});
  ASSERT_TRUE(duplicate);
  EXPECT_FALSE(*duplicate);
  ASSERT_TRUE(taken);
  EXPECT_FALSE(*taken) << "a combination another client holds must be refused";
  EXPECT_TRUE(platform->unregister_shortcut("Alt+Shift+Space"));
  EXPECT_FALSE(platform->unregister_shortcut("Alt+Shift+Space"));
  EXPECT_FALSE(platform->register_shortcut("Alt+Shift+NoSuchKey", [](bool) {}));
}

// A minimal StatusNotifierHost's view of the session bus: finds our item through the watcher
// and talks to its exported menu.
class TrayClient {
public:
  TrayClient() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}
  ~TrayClient() {
    if (bus_)
      g_object_unref(bus_);
  }

  // Our item as the watcher lists it ("SERVICE" or "SERVICE/PATH"). Registration is
  // asynchronous, so this waits for the watcher's announcement (bounded) when it is not there.
  std::optional<std::pair<std::string, std::string>> find_item() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    bool changed = false;
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus_, nullptr, "org.kde.StatusNotifierWatcher", "StatusNotifierItemRegistered",
        "/StatusNotifierWatcher", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
            gpointer flag) { *static_cast<bool*>(flag) = true; },
        &changed, nullptr);
    bool expired = false;
    GSource* guard = g_timeout_source_new_seconds(10);
    g_source_set_callback(
        guard,
        +[](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &expired, nullptr);
    g_source_attach(guard, context);

    auto found = registered_item();
    while (!found && !expired) {
      g_main_context_iteration(context, TRUE);
      if (std::exchange(changed, false))
        found = registered_item();
    }
    g_source_destroy(guard);
    g_source_unref(guard);
    g_dbus_connection_signal_unsubscribe(bus_, subscription);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return found;
  }

  std::optional<std::pair<std::string, std::string>> registered_item() {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!reply)
      return std::nullopt;
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    gsize count = 0;
    const gchar** items = g_variant_get_strv(boxed, &count);
    std::optional<std::pair<std::string, std::string>> found;
    if (count > 0) {
      std::string entry = items[0];
      const auto slash = entry.find('/');
      if (slash == std::string::npos)
        found.emplace(entry, item_path(entry));
      else
        found.emplace(entry.substr(0, slash), entry.substr(slash));
    }
    g_free(items);
    g_variant_unref(boxed);
    g_variant_unref(reply);
    return found;
  }

  std::string string_property(const std::pair<std::string, std::string>& item, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, item.first.c_str(), item.second.c_str(), "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!reply)
      return {};
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    std::string value = g_variant_get_string(boxed, nullptr);
    g_variant_unref(boxed);
    g_variant_unref(reply);
    return value;
  }

  // Menu item id (dbusmenu's number) whose label is `label`; -1 when absent.
  int menu_item_id(const std::string& service, const std::string& menu_path,
                   const std::string& label) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, service.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "GetLayout",
        g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!reply)
      return -1;
    int found = -1;
    GVariant* layout = g_variant_get_child_value(reply, 1);
    find_label(layout, label, found);
    g_variant_unref(layout);
    g_variant_unref(reply);
    return found;
  }

  bool click(const std::string& service, const std::string& menu_path, int id) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, service.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "Event",
        g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply)
      g_variant_unref(reply);
    return reply != nullptr;
  }

private:
  // Watchers that list bare bus names leave the object path to be found: ayatana-appindicator
  // exports its item under /org/ayatana/NotificationItem/ID.
  std::string item_path(const std::string& service) {
    const std::string parent = "/org/ayatana/NotificationItem";
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, service.c_str(), parent.c_str(), "org.freedesktop.DBus.Introspectable", "Introspect",
        nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!reply)
      return "/StatusNotifierItem";
    const gchar* xml = nullptr;
    g_variant_get(reply, "(&s)", &xml);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    std::string path = "/StatusNotifierItem";
    if (node && node->nodes && node->nodes[0])
      path = parent + "/" + node->nodes[0]->path;
    if (node)
      g_dbus_node_info_unref(node);
    g_variant_unref(reply);
    return path;
  }

  // layout: (ia{sv}av)
  static void find_label(GVariant* layout, const std::string& label, int& found) {
    gint32 id = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    g_variant_get(layout, "(i@a{sv}@av)", &id, &properties, &children);
    const gchar* text = nullptr;
    if (g_variant_lookup(properties, "label", "&s", &text) && text && label == text)
      found = id;
    const gsize count = g_variant_n_children(children);
    for (gsize i = 0; i < count && found < 0; ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      find_label(child, label, found);
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    g_variant_unref(properties);
    g_variant_unref(children);
  }

  GDBusConnection* bus_;
};

TEST_F(DesktopInputTest, TrayItemPublishesItsMenuAndReportsClicks) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_FAIL() << "no session bus (run inside tests/e2e/run_session.sh)";
  fw::TraySpec spec;
  spec.id = "smoke-tray";
  spec.icon_width = 16;
  spec.icon_height = 16;
  spec.icon_rgba.assign(16 * 16 * 4, 0x80);
  spec.tooltip = "Smoke tray";
  spec.menu.items = {fw::MenuItem::item("show", "Show"), fw::MenuItem::separator(),
                     fw::MenuItem::item("quit", "Quit")};

  std::string title;
  int renamed_id = -1;
  host->tray_menu_event_hook = [&](const std::string&, const std::string&) { platform->quit(0); };
  ASSERT_TRUE(host->run([&] {
    ASSERT_TRUE(platform->create_tray(spec));
    EXPECT_FALSE(platform->create_tray(spec)) << "tray ids are unique";
    ASSERT_TRUE(platform->set_tray_tooltip("smoke-tray", "Smoke tooltip"));
    ASSERT_TRUE(platform->set_menu_item_text("quit", "Quit Smoke"));
    off_loop([&] {
      TrayClient client;
      auto item = client.find_item();
      if (!item) {
        platform->post([&] { platform->quit(3); });
        return;
      }
      title = client.string_property(*item, "Title");
      const std::string menu = client.string_property(*item, "Menu");
      for (int attempt = 0; attempt < 100 && renamed_id < 0; ++attempt)
        renamed_id = client.menu_item_id(item->first, menu, "Quit Smoke");
      if (renamed_id < 0 || !client.click(item->first, menu, renamed_id))
        platform->post([&] { platform->quit(3); });
    });
  }));
  EXPECT_EQ(title, "Smoke tooltip");
  EXPECT_GE(renamed_id, 0) << "the renamed item was not published";
  EXPECT_EQ(host->tray_menu_events,
            (std::vector<std::pair<std::string, std::string>>{{"smoke-tray", "quit"}}));
}

} // namespace
} // namespace zanto::test
