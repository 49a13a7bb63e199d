#pragma once

// Keeps the program to one running instance: a later launch hands its arguments and working
// directory to the running one and ends with status 0, before any window opens: its initialize()
// answers ErrorKind::Ended, which the builder passes up to `main` unchanged.
//
// Register it before every other plug-in: its initialize() is where a later launch ends.
//
//   builder.plugin(std::make_shared<fw::SingleInstancePlugin>(
//       [](fw::AppHandle app, std::vector<std::string> args, std::string cwd) { ... }));
//
// Thread contract: initialize() runs on the main thread while the application is built. The
// callback runs on the main thread, once per later launch, with that launch's full argv.
// Destroying the plug-in stops listening, removes the socket and releases the lock.

#include "framework/core/plugin.h"
#include "framework/plugins/single_instance/primary_instance.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

using SecondInstanceCallback =
    std::function<void(AppHandle app, std::vector<std::string> args, std::string cwd)>;

class SingleInstancePlugin final : public Plugin {
public:
  // An empty `identifier` means the application identifier from the context's configuration.
  explicit SingleInstancePlugin(SecondInstanceCallback on_second_instance,
                                std::string identifier = {});
  ~SingleInstancePlugin() override;

  std::string name() const override { return "single-instance"; }

  // Becomes the running instance, or hands over and answers ErrorKind::Ended: exit status 0 once
  // the running instance acknowledged, status 1 (with the line for standard error) when it did
  // not answer in time. Fails when no private folder or socket is available.
  [[nodiscard]] Result<> initialize(AppHandle& app) override;

private:
  SecondInstanceCallback on_second_instance_;
  std::string identifier_;
  std::unique_ptr<single_instance::PrimaryInstance> primary_;
};

} // namespace fw
