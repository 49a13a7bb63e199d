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
  inbox_.emplace(deep_link::SchemeFilter(std::move(*schemes)), *arguments,
                 [weak = app_](const std::vector<std::string>& links) {
                   if (auto app = weak.lock())
                     app->emit(kDeepLinkEvent, Json(links));
                 });
  return {};
}

std::optional<std::vector<std::string>> DeepLinkPlugin::get_current() const {
  return inbox_ ? inbox_->start_links() : std::nullopt;
}

void DeepLinkPlugin::handle_args(const std::vector<std::string>& args) const {
  if (inbox_)
    inbox_->handle_args(args);
}

ListenerId
DeepLinkPlugin::on_open_url(std::function<void(std::vector<std::string> urls)> callback) const {
  auto app = app_.lock();
  if (!app)
    return 0;
  return app->listen(kDeepLinkEvent, [callback = std::move(callback)](const Json& payload) {
    std::vector<std::string> urls;
    if (payload.is_array())
      for (const auto& entry : payload)
        if (entry.is_string())
          urls.push_back(entry.get<std::string>());
    callback(std::move(urls));
  });
}

} // namespace fw
