#pragma once

#include "framework/core/error.h"

#include <cstdint>
#include <functional>
#include <gio/gio.h>
#include <memory>
#include <string>
#include <vector>

namespace fw::gtk {

// The org.kde.StatusNotifierItem object of one tray icon, exported on a D-Bus connection: its
// properties (icon as ARGB pixmaps, tooltip, menu path) and the host's calls on it. Telling
// the watcher about it is StatusNotifierWatch's job. Main thread only; the callbacks run on it.
class StatusNotifierItem {
public:
  struct Pixmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> argb; // network byte order, as rgba_to_sni_argb gives it
  };
  // One pixmap per size; the host takes the one that suits its panel.
  using Icon = std::vector<Pixmap>;
  struct Callbacks {
    std::function<void()> on_activate;                          // the primary (left) click
    std::function<void(std::int32_t x, std::int32_t y)> on_context_menu; // hosts without dbusmenu
  };

  // `connection` must outlive the item.
  [[nodiscard]] static Result<std::unique_ptr<StatusNotifierItem>>
  export_on(GDBusConnection* connection, std::string object_path, std::string id, Icon icon,
            std::string tooltip, std::string menu_path, Callbacks callbacks);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  const std::string& object_path() const { return object_path_; }
  void set_tooltip(std::string tooltip);
  void set_icon(Icon icon);

private:
  StatusNotifierItem(GDBusConnection* connection, std::string object_path, std::string id,
                     Icon icon, std::string tooltip, std::string menu_path, Callbacks callbacks);
  void emit(const char* signal);
  GVariant* property(const gchar* name) const;
  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* name, GError** error, gpointer self);

  GDBusConnection* connection_;
  std::string object_path_;
  std::string id_;
  Icon icon_;
  std::string tooltip_;
  std::string menu_path_;
  Callbacks callbacks_;
  guint registration_ = 0;
};

} // namespace fw::gtk
