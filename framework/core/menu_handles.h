#pragma once

#include "framework/core/app.h"

#include <string>

namespace fw {

// A live item of the menu bar or of a tray menu, found by its id, which is unique across all
// of the application's menus. Changing it through the handle changes the menu the user sees.
// Does not keep the application alive: once it has gone every change fails. Any thread, like the
// AppHandle calls it makes.
class MenuItemHandle {
public:
  MenuItemHandle(const AppHandle& app, std::string id) : app_(app.weak()), id_(std::move(id)) {}
  const std::string& id() const { return id_; }
  Result<> set_text(const std::string& text) const;
  Result<> set_enabled(bool enabled) const;

private:
  WeakAppHandle app_;
  std::string id_;
};

// A notification-area icon by its id, with the same lifetime and thread rules as MenuItemHandle.
class TrayHandle {
public:
  TrayHandle(const AppHandle& app, std::string id) : app_(app.weak()), id_(std::move(id)) {}
  const std::string& id() const { return id_; }
  Result<> set_tooltip(const std::string& tooltip) const;

private:
  WeakAppHandle app_;
  std::string id_;
};

} // namespace fw
