#pragma once

// Plug-ins whose work the platform's desktop services do; registering them keeps the order in
// which a program sets up its plug-ins explicit and gives each a place for its settings.

#include "framework/core/app.h"

namespace fw {

class OpenerPlugin : public Plugin {
public:
  enum class LinkScript { Injected, Off };
  explicit OpenerPlugin(LinkScript link_script = LinkScript::Injected)
      : link_script_(link_script) {}
  std::string name() const override { return "opener"; }
  Result<> initialize(AppHandle&) override { return {}; }
  // Opens `url` with the system's default handler.
  Result<> open_url(const AppHandle& app, const std::string& url) const {
    return app.open_url(url);
  }
  // Opens the system's notification settings with their default handler.
  Result<> open_notification_settings(const AppHandle& app) const {
    return app.open_notification_settings();
  }
  LinkScript link_script() const { return link_script_; }

private:
  LinkScript link_script_;
};

class NotificationPlugin : public Plugin {
public:
  std::string name() const override { return "notification"; }
  Result<> initialize(AppHandle&) override { return {}; }
  // Shows a notification with this title and body under the product's name; everything else
  // stays at the platform's defaults.
  Result<> show(const AppHandle& app, const std::string& title, const std::string& body) const {
    return app.notify(title, body);
  }
};

class GlobalShortcutPlugin : public Plugin {
public:
  std::string name() const override { return "global-shortcut"; }
  Result<> initialize(AppHandle&) override { return {}; }
  // Registers `accelerator` ("Alt+Shift+Space") system-wide; `handler` runs on the main thread
  // with true on a press (and false on a release where the platform reports releases).
  Result<> register_shortcut(const AppHandle& app, const std::string& accelerator,
                             std::function<void(AppHandle, bool pressed)> handler) const {
    return app.register_shortcut(accelerator, std::move(handler));
  }
};

} // namespace fw
