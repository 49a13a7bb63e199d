/*
 * Connects the choice of schemes, the start-up command line and later launches to a LinkInbox,
 * whose deliveries go first to the native on_open_url receivers and then out as the app-wide
 * event. Schemes given to the constructor take precedence over the configuration. Any failure in
 * initialize leaves inbox_ empty, so get_current and handle_args do nothing.
 */
#include "framework/plugins/deep_link/deep_link_plugin.h"

#include "framework/plugins/common/process_arguments.h"
#include "framework/plugins/deep_link/link_schemes.h"

namespace fw {

Result<> DeepLinkPlugin::initialize(AppHandle& app) {
  auto schemes = schemes_ ? deep_link::normalize_schemes(*schemes_)
                          : deep_link::schemes_from_config(app.context().config.plugin(name()));
  if (!schemes)
    return std::unexpected(schemes.error());
  auto arguments = process::own_arguments();
  if (!arguments)
    return std::unexpected(arguments.error());

  app_ = app.weak();
  // The inbox lives in this plug-in, which the application keeps as long as itself.
  inbox_.emplace(deep_link::SchemeFilter(std::move(*schemes)), *arguments,
                 [this](const std::vector<std::string>& links) { deliver(links); });
  return {};
}

void DeepLinkPlugin::deliver(const std::vector<std::string>& links) const {
  for (const auto& receiver : receivers_->snapshot())
    receiver(links);
  // When the application is already gone, the native receivers still get the batch and only the
  // event is skipped.
  if (auto app = app_.lock())
    app->emit(kDeepLinkEvent, Json(links));
}

std::optional<std::vector<std::string>> DeepLinkPlugin::get_current() const {
  return inbox_ ? inbox_->start_links() : std::nullopt;
}

void DeepLinkPlugin::handle_args(const std::vector<std::string>& args) const {
  if (inbox_)
    inbox_->handle_args(args);
}

Subscription DeepLinkPlugin::on_open_url(OpenUrlCallback callback) const {
  return receivers_->add(std::move(callback));
}

} // namespace fw
