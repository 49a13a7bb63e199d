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
  // What every notification of the program carries besides its texts: the names its install
  // step gives the program's icon and desktop entry, so desktops show the icon and group the
  // notifications under the program. Empty names are left out.
  struct Identity {
    std::string icon_name;
    std::string desktop_entry;
  };
  NotificationPlugin() = default;
  explicit NotificationPlugin(Identity identity) : identity_(std::move(identity)) {}
  std::string name() const override { return "notification"; }
  Result<> initialize(AppHandle&) override { return {}; }
  // Shows a notification with this title and body under the product's name, with the
  // program's icon and desktop entry; everything else stays at the platform's defaults.
  // Never waits for the notification service: `done` runs once, on any thread, with the
  // outcome (Platform::notify).
  void show(const AppHandle& app, std::string title, std::string body, NotifyDone done) const {
    app.notify({app.context().config.product_name, std::move(title), std::move(body),
                identity_.icon_name, identity_.desktop_entry},
               std::move(done));
  }

private:
  Identity identity_;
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
