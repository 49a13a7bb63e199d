/*
 * Turns the single-instance hand-over into plug-in start-up. It builds this launch's request from
 * its own arguments and working directory and either ends the process after handing over, or keeps
 * the PrimaryInstance and starts it with a handler. That handler posts each later launch's request
 * to the main thread, where the user's callback runs.
 */
#include "framework/plugins/single_instance/single_instance_plugin.h"

#include "framework/core/app.h"
#include "framework/plugins/common/process_arguments.h"
#include "framework/plugins/single_instance/hand_over.h"

#include <variant>

namespace fw {

SingleInstancePlugin::SingleInstancePlugin(SecondInstanceCallback on_second_instance,
                                           std::string identifier)
    : on_second_instance_(std::move(on_second_instance)), identifier_(std::move(identifier)) {}

SingleInstancePlugin::~SingleInstancePlugin() = default;

Result<> SingleInstancePlugin::initialize(AppHandle& app) {
  // The constructor's identifier wins; the configured application identifier is used only when it
  // is empty.
  const std::string identifier =
      identifier_.empty() ? app.context().config.identifier : identifier_;
  auto args = process::own_arguments();
  if (!args)
    return std::unexpected(args.error());
  // A failure to read the arguments fails initialization; the working directory is passed on even
  // when it is empty.
  const single_instance::LaunchRequest request{std::move(*args), process::working_directory()};

  auto role = single_instance::hand_over_or_continue(identifier, request);
  if (!role) {
    // Only NoAnswer ends with status 1 and the message; every other failure fails initialization
    // with a prefixed message.
    if (role.error().kind == single_instance::HandOverFailure::NoAnswer)
      return end_process(1, role.error().message);
    return fail("single-instance: " + role.error().message);
  }
  if (std::holds_alternative<single_instance::HandedOver>(*role))
    return end_process(0);

  // Neither an error nor HandedOver, so the variant holds the running instance.
  primary_ = std::move(std::get<std::unique_ptr<single_instance::PrimaryInstance>>(*role));
  // The plug-in (which joins the listening thread) is destroyed before the loop, so the poster
  // stays valid; a weak reference keeps the callback from owning the app.
  primary_->start([post = app.main_thread_poster(), weak = app.weak(),
                   callback = on_second_instance_](single_instance::LaunchRequest later) {
    // Runs on the listening thread and only posts, so the handler stays brief.
    post([weak, callback, later = std::move(later)]() mutable {
      // Nothing runs when the app is already gone or the callback is empty.
      if (auto app = weak.lock(); app && callback)
        callback(*app, std::move(later.args), std::move(later.cwd));
    });
  });
  return {};
}

} // namespace fw
