#include "framework/backends/gtk/xembed_tray_icon.h"

// GtkStatusIcon is deprecated in favour of StatusNotifierItem, which is exactly why it is only
// the fallback here.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace fw::gtk {

XembedTrayIcon::XembedTrayIcon(const std::string& name, const std::vector<std::uint8_t>& rgba,
                               std::uint32_t width, std::uint32_t height,
                               std::function<void()> on_activate,
                               std::function<void()> popup_menu)
    : on_activate_(std::move(on_activate)), popup_menu_(std::move(popup_menu)) {
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(width), static_cast<int>(height),
                                                static_cast<int>(width * 4)));
  g_bytes_unref(bytes);
  // Hidden from construction: a new status icon shows itself at once, and would ask the tray to
  // dock it before the caller decided.
  icon_ = adopt(GTK_STATUS_ICON(g_object_new(GTK_TYPE_STATUS_ICON, "visible", FALSE, "pixbuf",
                                             pixbuf.get(), nullptr)));
  gtk_status_icon_set_name(icon_.get(), name.c_str());
  connections_.push_back(connect_signal(icon_.get(), "activate", on_activate_signal, this));
  connections_.push_back(connect_signal(icon_.get(), "popup-menu", on_popup_menu, this));
}

XembedTrayIcon::~XembedTrayIcon() {
  connections_.clear();
  gtk_status_icon_set_visible(icon_.get(), FALSE);
}

void XembedTrayIcon::set_visible(bool visible) {
  gtk_status_icon_set_visible(icon_.get(), visible);
}

void XembedTrayIcon::set_tooltip(const std::string& tooltip) {
  gtk_status_icon_set_tooltip_text(icon_.get(), tooltip.c_str());
  gtk_status_icon_set_title(icon_.get(), tooltip.c_str());
}

void XembedTrayIcon::on_activate_signal(GtkStatusIcon*, gpointer self) {
  static_cast<XembedTrayIcon*>(self)->on_activate_();
}

void XembedTrayIcon::on_popup_menu(GtkStatusIcon*, guint, guint, gpointer self) {
  static_cast<XembedTrayIcon*>(self)->popup_menu_();
}

} // namespace fw::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
