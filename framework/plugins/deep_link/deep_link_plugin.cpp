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

  std::weak_ptr<AppCore> weak_core = app.core();
  inbox_.emplace(deep_link::SchemeFilter(std::move(*schemes)), *arguments,
                 [weak_core](const std::vector<std::string>& links) {
                   if (auto core = weak_core.lock())
                     AppHandle(core).emit(kDeepLinkEvent, Json(links));
                 });
  core_ = weak_core;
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
  auto core = core_.lock();
  if (!core)
    return 0;
  return AppHandle(core).listen(kDeepLinkEvent,
                                [callback = std::move(callback)](const Json& payload) {
                                  std::vector<std::string> urls;
                                  if (payload.is_array())
                                    for (const auto& entry : payload)
                                      if (entry.is_string())
                                        urls.push_back(entry.get<std::string>());
                                  callback(std::move(urls));
                                });
}

} // namespace fw
