/*
 * Builds a notification-area icon that is exported on the session bus as a StatusNotifierItem and
 * falls back to an XEmbed icon whenever no watcher hosts it. create converts the images to the
 * item's ARGB form and asks for the session bus asynchronously; on_bus hands the connection to
 * publish, which exports the item and starts a StatusNotifierWatch whose reports drive set_hosted.
 * The menu exists twice, as a dbusmenu export for hosts and a GTK popup for the fallback and
 * context clicks, and set_menu and the item setters keep both in step. spec_ holds the current
 * tooltip and menu so that a fallback built late starts with them.
 */
#include "framework/backends/gtk/tray_icon.h"

#include "framework/backends/gtk/sni_pixmap.h"

#include <algorithm>

namespace fw::gtk {
namespace {

// Hosts that list an item by its bus name alone look for it at this path.
constexpr const char* kFirstItemPath = "/StatusNotifierItem";

// Each icon gets its own object path: the first takes kFirstItemPath and later ones append the
// count, so the third is "/StatusNotifierItem/3". The counter is a function-local static and is
// never reset when icons are destroyed.
std::string next_item_path() {
  static unsigned serial = 0;
  return ++serial == 1 ? std::string(kFirstItemPath)
                       : std::string(kFirstItemPath) + "/" + std::to_string(serial);
}

} // namespace

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(const TraySpec& spec, MenuActions actions,
                                                   std::function<void()> on_click) {
  StatusNotifierItem::Icon icon;
  for (const auto& image : images_shown(spec)) {
    // An image that fails conversion ends creation with its error before any bus request is made.
    auto argb = rgba_to_sni_argb(image.rgba, image.width, image.height);
    if (!argb)
      return std::unexpected(argb.error());
    icon.push_back({static_cast<std::int32_t>(image.width),
                    static_cast<std::int32_t>(image.height), std::move(*argb)});
  }
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<TrayIcon> tray(new TrayIcon(spec, std::move(icon), std::move(actions),
                                              std::move(on_click), next_item_path()));
  // The callback gets the raw tray pointer; keeping the cancellable lets the destructor cancel the
  // request so on_bus returns before using a destroyed tray.
  tray->bus_pending_ = adopt(g_cancellable_new());
  g_bus_get(G_BUS_TYPE_SESSION, tray->bus_pending_.get(), on_bus, tray.get());
  return tray;
}

TrayIcon::TrayIcon(const TraySpec& spec, StatusNotifierItem::Icon icon, MenuActions actions,
                   std::function<void()> on_click, std::string object_path)
    : spec_(spec), icon_(std::move(icon)), actions_(std::move(actions)),
      on_click_(std::move(on_click)), object_path_(std::move(object_path)) {
  // This builds exported_menu_ and popup_ before publish reads the exported menu's object path.
  set_menu(spec.menu);
}

TrayIcon::~TrayIcon() {
  g_cancellable_cancel(bus_pending_.get());
  watch_.reset();
  item_.reset();
  fallback_.reset();
  popup_.reset();
  exported_menu_.reset();
}

void TrayIcon::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  GErrorSlot error;
  auto connection = adopt(g_bus_get_finish(result, error.out()));
  // A cancelled request's tray is gone: `data` is not touched then.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return;
  auto* self = static_cast<TrayIcon*>(data);
  // Without a session bus the XEmbed fallback is shown and the icon stays that way.
  if (!connection) {
    self->set_hosted(false);
    return;
  }
  self->publish(std::move(connection));
}

void TrayIcon::publish(GObjectPtr<GDBusConnection> connection) {
  connection_ = std::move(connection);
  StatusNotifierItem::Callbacks callbacks;
  callbacks.on_activate = [this] { activate(); };
  callbacks.on_context_menu = [this](std::int32_t, std::int32_t) { popup_menu(); };
  auto item = StatusNotifierItem::export_on(connection_.get(), object_path_, spec_.id, icon_,
                                            spec_.tooltip, exported_menu_->object_path(),
                                            std::move(callbacks));
  // A failed export likewise leaves the icon as an XEmbed fallback.
  if (!item) {
    set_hosted(false);
    return;
  }
  item_ = std::move(*item);
  // Watchers that keep only the bus name look for the first item at its usual path; a further
  // item is named by its path, which watchers pair with the caller's bus name.
  std::string service = object_path_ == kFirstItemPath
                            ? g_dbus_connection_get_unique_name(connection_.get())
                            : object_path_;
  // Until a watcher accepts the item, the watch reports false and the fallback is shown.
  watch_ = std::make_unique<StatusNotifierWatch>(connection_.get(), std::move(service),
                                                 [this](bool hosted) { set_hosted(hosted); });
}

void TrayIcon::set_hosted(bool hosted) {
  if (hosted) {
    if (fallback_)
      fallback_->set_visible(false);
    return;
  }
  // The fallback is built on the first unhosted report only; afterwards it is just shown or
  // hidden.
  if (!fallback_) {
    // The largest image; the tray scales it to its own size.
    const auto images = images_shown(spec_);
    const auto& image = *std::max_element(
        images.begin(), images.end(),
        [](const TrayImage& a, const TrayImage& b) { return a.width < b.width; });
    fallback_ = std::make_unique<XembedTrayIcon>(
        spec_.id, image.rgba, image.width, image.height, [this] { activate(); },
        [this] { popup_menu(); });
    fallback_->set_tooltip(spec_.tooltip);
  }
  fallback_->set_visible(true);
}

void TrayIcon::activate() {
  if (spec_.menu_on_left_click)
    popup_menu();
  else
    on_click_();
}

void TrayIcon::popup_menu() {
  GdkEvent* event = gtk_get_current_event();
  gtk_menu_popup_at_pointer(GTK_MENU(popup_->widget()), event);
  if (event)
    gdk_event_free(event);
}

void TrayIcon::set_tooltip(const std::string& tooltip) {
  spec_.tooltip = tooltip;
  if (item_)
    item_->set_tooltip(tooltip);
  if (fallback_)
    fallback_->set_tooltip(tooltip);
}

void TrayIcon::set_menu(const Menu& menu) {
  spec_.menu = menu;
  if (exported_menu_)
    exported_menu_->set_menu(menu);
  else
    exported_menu_ =
        std::make_unique<DbusMenuExport>(object_path_ + "/Menu", menu, actions_);
  popup_ = std::make_unique<MenuView>(menu, MenuShape::PopupMenu, actions_, nullptr);
}

bool TrayIcon::set_menu_item_text(const std::string& id, const std::string& text) {
  // The exported result is taken first so the short-circuiting || cannot skip updating either
  // menu.
  const bool exported = exported_menu_->set_text(id, text);
  return popup_->set_text(id, text) || exported;
}

bool TrayIcon::set_menu_item_enabled(const std::string& id, bool enabled) {
  const bool exported = exported_menu_->set_enabled(id, enabled);
  return popup_->set_enabled(id, enabled) || exported;
}

} // namespace fw::gtk
