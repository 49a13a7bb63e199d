#pragma once

#include "framework/backends/gtk/glib_ptr.h"

#include <cstdint>
#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace fw::gtk {

// An old-style XEmbed notification-area icon (GtkStatusIcon), for desktops with a system tray
// but no StatusNotifierWatcher. Without such a tray it is simply not seen. `popup_menu` is asked
// to show the menu on a right click. Main thread only.
class XembedTrayIcon {
public:
  // `name` tells the icon apart in the tray (its window class); rgba is width * height * 4.
  XembedTrayIcon(const std::string& name, const std::vector<std::uint8_t>& rgba,
                 std::uint32_t width, std::uint32_t height, std::function<void()> on_activate,
                 std::function<void()> popup_menu);
  ~XembedTrayIcon();
  XembedTrayIcon(const XembedTrayIcon&) = delete;
  XembedTrayIcon& operator=(const XembedTrayIcon&) = delete;

  void set_visible(bool visible);
  void set_tooltip(const std::string& tooltip);

private:
  static void on_activate_signal(GtkStatusIcon*, gpointer self);
  static void on_popup_menu(GtkStatusIcon*, guint, guint, gpointer self);

  GObjectPtr<GtkStatusIcon> icon_;
  std::function<void()> on_activate_;
  std::function<void()> popup_menu_;
  std::vector<SignalConnection> connections_;
};

} // namespace fw::gtk
