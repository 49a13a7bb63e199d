#pragma once

#include "framework/backends/gtk/glib_ptr.h"
#include "framework/backends/gtk/menu_view.h"
#include "framework/core/error.h"
#include "framework/core/platform.h"

#include <filesystem>
#include <libayatana-appindicator/app-indicator.h>
#include <memory>

namespace fw::gtk {

// A StatusNotifierItem through ayatana-appindicator. With no tray host on the bus the library
// falls back to an XEmbed icon, and with neither the icon simply is not seen; nothing here
// waits for a host.
//
// The item protocol has no click events for the program: a host shows the menu on activation,
// so `on_tray_event` is never called by this backend. The protocol's tooltip is not exposed by
// the library either; the tooltip text is published as the item's title, which hosts show in
// its place.
// Main thread only.
class TrayIcon {
public:
  // Writes the icon as a PNG into `icon_dir` (a private folder) and registers the item.
  [[nodiscard]] static Result<std::unique_ptr<TrayIcon>>
  create(const TraySpec& spec, MenuActions actions, const std::filesystem::path& icon_dir);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void set_tooltip(const std::string& tooltip);
  void set_menu(const Menu& menu);
  MenuView& menu() { return *menu_; }

private:
  TrayIcon(GObjectPtr<AppIndicator> indicator, MenuActions actions,
           std::filesystem::path icon_file);

  GObjectPtr<AppIndicator> indicator_;
  MenuActions actions_;
  std::unique_ptr<MenuView> menu_;
  std::filesystem::path icon_file_;
};

// Writes straight RGBA pixels as a PNG file.
[[nodiscard]] Result<> write_png(const std::filesystem::path& file,
                                 const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                 std::uint32_t height);

} // namespace fw::gtk
