#pragma once

// Delivers URLs of the program's own schemes that reach it on the command line: those it
// started with (get_current) and those of later launches (handle_args, typically fed by the
// single-instance callback). Native code takes each batch from on_open_url; pages may listen to
// the same batch as the app-wide event "deep-link://new-url" (a JSON array of URL texts). That
// name is reserved (framework/core/event_names.h): no page can emit it, and nothing native reads
// links from the event bus, so a page cannot pass links off as received ones.
//
//   auto deep_link = std::make_shared<fw::DeepLinkPlugin>(); // schemes from configuration
//   builder.plugin(single_instance).plugin(deep_link);
//   ... in the single-instance callback: deep_link->handle_args(args);
//   ... in setup: subscription = deep_link->on_open_url([](std::vector<std::string> urls) { ... });
//
// Registering the schemes with the desktop is an install step: see desktop_registration.h.
//
// Thread contract: initialize() on the main thread while the application is built; every other
// method from any thread once it has succeeded (before that they do nothing).

#include "framework/core/app.h"
#include "framework/core/observer_list.h"
#include "framework/core/plugin.h"
#include "framework/core/subscription.h"
#include "framework/plugins/deep_link/link_inbox.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fw {

inline constexpr char kDeepLinkEvent[] = "deep-link://new-url";

class DeepLinkPlugin final : public Plugin {
public:
  // Schemes from the configuration: plug-in "deep-link", {"desktop": {"schemes": [...]}}.
  DeepLinkPlugin() = default;
  // These schemes instead of the configuration's.
  explicit DeepLinkPlugin(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

  std::string name() const override { return "deep-link"; }
  [[nodiscard]] Result<> initialize(AppHandle& app) override;

  // The links among this process's own arguments; nullopt when it started without any.
  [[nodiscard]] std::optional<std::vector<std::string>> get_current() const;

  // Hands the links among `args` as one batch to the on_open_url callbacks, then emits it as
  // the "deep-link://new-url" event; nothing when there are none.
  void handle_args(const std::vector<std::string>& args) const;

  using OpenUrlCallback = std::function<void(std::vector<std::string> urls)>;
  // Calls `callback` with each batch of links, on the thread that calls handle_args, until the
  // subscription goes. Callbacks may subscribe at any time, also before initialize().
  Subscription on_open_url(OpenUrlCallback callback) const;

private:
  void deliver(const std::vector<std::string>& links) const;

  std::shared_ptr<ObserverList<OpenUrlCallback>> receivers_ = make_observer_list<OpenUrlCallback>();
  std::optional<std::vector<std::string>> schemes_;
  std::optional<deep_link::LinkInbox> inbox_;
  // Not an AppHandle: the app owns its plug-ins, and a strong reference would keep it alive.
  WeakAppHandle app_;
};

} // namespace fw
