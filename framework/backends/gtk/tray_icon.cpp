#include "framework/backends/gtk/tray_icon.h"

#include <atomic>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <system_error>

namespace fw::gtk {

Result<> write_png(const std::filesystem::path& file, const std::vector<std::uint8_t>& rgba,
                   std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4)
    return fail("The tray icon must be width * height RGBA pixels");
  // The pixbuf borrows the caller's pixels for the duration of the save.
  auto pixbuf = adopt(gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(width), static_cast<int>(height),
                                               static_cast<int>(width * 4), nullptr, nullptr));
  GErrorSlot error;
  if (!gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", error.out(), nullptr))
    return fail(std::string("Could not write the tray icon: ") + error.message());
  return {};
}

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(const TraySpec& spec, MenuActions actions,
                                                   const std::filesystem::path& icon_dir) {
  // A new file name per icon: hosts cache icons by name.
  static std::atomic<unsigned> serial{0};
  const std::string id = spec.id.empty() ? "tray" : spec.id;
  auto icon_file = icon_dir / (id + "-" + std::to_string(++serial) + ".png");
  if (auto written = write_png(icon_file, spec.icon_rgba, spec.icon_width, spec.icon_height);
      !written)
    return std::unexpected(written.error());

  auto indicator = adopt(
      app_indicator_new(id.c_str(), icon_file.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
  std::unique_ptr<TrayIcon> tray(new TrayIcon(std::move(indicator), std::move(actions), icon_file));
  tray->set_tooltip(spec.tooltip);
  tray->set_menu(spec.menu);
  app_indicator_set_status(tray->indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

TrayIcon::TrayIcon(GObjectPtr<AppIndicator> indicator, MenuActions actions,
                   std::filesystem::path icon_file)
    : indicator_(std::move(indicator)), actions_(std::move(actions)),
      icon_file_(std::move(icon_file)) {}

TrayIcon::~TrayIcon() {
  app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
  indicator_.reset();
  menu_.reset();
  std::error_code ignored;
  std::filesystem::remove(icon_file_, ignored);
}

void TrayIcon::set_tooltip(const std::string& tooltip) {
  app_indicator_set_title(indicator_.get(), tooltip.c_str());
}

void TrayIcon::set_menu(const Menu& menu) {
  auto view = std::make_unique<MenuView>(menu, MenuShape::PopupMenu, actions_, nullptr);
  app_indicator_set_menu(indicator_.get(), GTK_MENU(view->widget()));
  menu_ = std::move(view);
}

} // namespace fw::gtk
