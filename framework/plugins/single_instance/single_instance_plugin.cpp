#include "framework/plugins/single_instance/single_instance_plugin.h"

#include "framework/core/app.h"
#include "framework/plugins/common/process_arguments.h"
#include "framework/plugins/single_instance/hand_over.h"

#include <cstdio>
#include <cstdlib>
#include <variant>

namespace fw {

SingleInstancePlugin::SingleInstancePlugin(SecondInstanceCallback on_second_instance,
                                           std::string identifier)
    : on_second_instance_(std::move(on_second_instance)), identifier_(std::move(identifier)) {}

SingleInstancePlugin::~SingleInstancePlugin() = default;

Result<> SingleInstancePlugin::initialize(AppHandle& app) {
  const std::string identifier =
      identifier_.empty() ? app.context().config.identifier : identifier_;
  auto args = process::own_arguments();
  if (!args)
    return std::unexpected(args.error());
  const single_instance::LaunchRequest request{std::move(*args), process::working_directory()};

  auto role = single_instance::hand_over_or_continue(identifier, request);
  if (!role) {
    if (role.error().kind == single_instance::HandOverFailure::NoAnswer) {
      std::fprintf(stderr, "%s\n", role.error().message.c_str());
      std::fflush(nullptr);
      // Other plug-ins and the run time may already have threads: end without running
      // destructors under them.
      std::_Exit(1);
    }
    return fail("single-instance: " + role.error().message);
  }
  if (std::holds_alternative<single_instance::HandedOver>(*role)) {
    std::fflush(nullptr);
    std::_Exit(0);
  }

  primary_ = std::move(std::get<std::unique_ptr<single_instance::PrimaryInstance>>(*role));
  // Platform::post is thread-safe, and the plug-in (which joins the listening thread) is
  // destroyed before the platform. A weak reference keeps the callback from owning the app.
  Platform* platform = &app.platform_unsafe();
  std::weak_ptr<AppCore> weak_core = app.core();
  primary_->start(
      [platform, weak_core, callback = on_second_instance_](single_instance::LaunchRequest later) {
        platform->post([weak_core, callback, later = std::move(later)]() mutable {
          if (auto core = weak_core.lock(); core && callback)
            callback(AppHandle(core), std::move(later.args), std::move(later.cwd));
        });
      });
  return {};
}

} // namespace fw
