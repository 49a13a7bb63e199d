#pragma once

#include <cstdint>
#include <functional>
#include <gio/gio.h>
#include <optional>
#include <string>
#include <vector>

namespace zanto::test {

// What a StatusNotifierHost (a panel) sees of the session bus: the items the watcher lists, an
// item's properties and methods, and its dbusmenu menu. Blocking calls, each bounded; use it
// off the loop of the process under test. One thread at a time.
class TrayClient {
public:
  struct Item {
    std::string service;
    std::string path;
  };
  struct MenuEntry {
    std::int32_t id = 0;
    std::string type; // "standard" or "separator"
    std::string label;
    bool enabled = true;
    std::vector<std::vector<std::string>> shortcut;
  };
  struct Pixmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;
  };

  TrayClient();
  ~TrayClient();
  TrayClient(const TrayClient&) = delete;
  TrayClient& operator=(const TrayClient&) = delete;

  // The first item the watcher lists that `wanted` accepts (any when it is empty), waiting
  // (bounded) for registrations until one is there.
  std::optional<Item> find_item(const std::function<bool(const Item&)>& wanted = {});
  std::optional<Item> registered_item(const std::function<bool(const Item&)>& wanted = {});

  std::optional<std::string> string_property(const Item& item, const char* name);
  std::optional<bool> bool_property(const Item& item, const char* name);
  std::optional<std::vector<Pixmap>> icon_pixmaps(const Item& item);
  // The ToolTip property's title text.
  std::optional<std::string> tooltip_title(const Item& item);
  bool call_item(const Item& item, const char* method);

  // The menu's top-level entries as GetLayout gives them.
  std::optional<std::vector<MenuEntry>> menu(const Item& item, const std::string& menu_path);
  bool click(const Item& item, const std::string& menu_path, std::int32_t id);

private:
  GVariant* property(const Item& item, const char* name);

  GDBusConnection* bus_;
};

} // namespace zanto::test
