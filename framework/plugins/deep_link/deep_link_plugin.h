#pragma once

// Delivers URLs of the program's own schemes that reach it on the command line: those it
// started with (get_current) and those of later launches (handle_args, typically fed by the
// single-instance callback), as the app-wide event "deep-link://new-url" whose payload is a
// JSON array of URL texts.
//
//   auto deep_link = std::make_shared<fw::DeepLinkPlugin>(); // schemes from configuration
//   builder.plugin(single_instance).plugin(deep_link);
//   ... in the single-instance callback: deep_link->handle_args(args);
//   ... in setup: deep_link->on_open_url([](std::vector<std::string> urls) { ... });
//
// Registering the schemes with the desktop is an install step: see desktop_registration.h.
//
// Thread contract: initialize() on the main thread while the application is built; every other
// method from any thread once it has succeeded (before that they do nothing).

#include "framework/core/app.h"
#include "framework/core/plugin.h"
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

  // Emits the links among `args` as one "deep-link://new-url" event; nothing when there are
  // none.
  void handle_args(const std::vector<std::string>& args) const;

  // Calls `callback` with each batch of links (on the thread that emits it). Returns the id
  // to pass to AppHandle::unlisten; 0 before initialize().
  ListenerId on_open_url(std::function<void(std::vector<std::string> urls)> callback) const;

private:
  std::optional<std::vector<std::string>> schemes_;
  std::optional<deep_link::LinkInbox> inbox_;
  // Not an AppHandle: the app owns its plug-ins, and a strong reference would keep it alive.
  WeakAppHandle app_;
};

} // namespace fw
