/*
 * Forwards each handle change to the application, failing with Unavailable once the application
 * has gone.
 */
#include "framework/core/menu_handles.h"

namespace fw {
namespace {

std::unexpected<Error> application_ended() {
  return fail(ErrorKind::Unavailable, "the application has ended");
}

} // namespace

Result<> MenuItemHandle::set_text(const std::string& text) const {
  // The weak handle is locked on each call, so a handle that outlives the application gets this
  // error and never reaches the application.
  auto app = app_.lock();
  if (!app)
    return application_ended();
  return app->set_menu_item_text(id_, text);
}

Result<> MenuItemHandle::set_enabled(bool enabled) const {
  auto app = app_.lock();
  if (!app)
    return application_ended();
  return app->set_menu_item_enabled(id_, enabled);
}

Result<> TrayHandle::set_tooltip(const std::string& tooltip) const {
  auto app = app_.lock();
  if (!app)
    return application_ended();
  return app->set_tray_tooltip(id_, tooltip);
}

} // namespace fw
