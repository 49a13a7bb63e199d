#include "src/main_window/main_window.h"

#include "src/base/web_app_origin.h"
#include "src/base/window_names.h"
#include "src/loader/loader_page.h"
#include "src/main_window/downloads.h"
#include "src/main_window/navigation_policy.h"

#include <memory>
#include <optional>

namespace zanto {

namespace {

// A link the system cannot open is simply not followed: the page stays where it is.
void open_externally(const fw::AppHandle& app, const fw::url::Url& url) {
  (void)app.open_url(url.href());
}

} // namespace

fw::Result<> create_main_window(const fw::AppHandle& app) {
  // The window is owned by the application, so its handlers must not own the application back:
  // they hold a weak reference and do nothing once the application is gone.
  const fw::WeakAppHandle weak = app.weak();
  const fw::url::Url web_app_origin = app_origin();

  fw::WindowSpec spec;
  spec.label = kMainWindow;
  spec.url = std::string(kLoaderPage);
  spec.title = "Zanto";
  spec.inner_size = fw::LogicalSize{1440, 900};
  spec.min_inner_size = fw::LogicalSize{960, 640};
  spec.user_agent = std::string(kMainWindowUserAgent);
  // The web application keeps timers and sockets alive while the window is hidden in the tray.
  spec.background_throttling = false;
  spec.on_navigation = [weak, web_app_origin](const std::string& url) {
    auto app = weak.lock();
    return app && on_main_navigation(*app, web_app_origin, url);
  };
  spec.on_new_window = [weak](const std::string& url) {
    if (auto app = weak.lock())
      on_main_new_window(*app, url);
  };
  spec.on_download = [weak](fw::DownloadEvent& event) {
    auto app = weak.lock();
    return app && on_main_download(*app, event);
  };
  spec.on_network_failure = [weak, web_app_origin](const std::string& url) {
    auto app = weak.lock();
    return app && on_main_network_failure(*app, web_app_origin, url);
  };
  return app.create_window(std::move(spec));
}

bool on_main_navigation(const fw::AppHandle& app, const fw::url::Url& web_app_origin,
                        const std::string& url) {
  auto parsed = fw::url::parse(url);
  if (!parsed)
    return false;
  switch (classify_navigation(*parsed, web_app_origin, app.local_page_origin(),
                              LoopbackWebApp::Refuse)) {
  case NavigationDecision::Allow:
    return true;
  case NavigationDecision::OpenExternally:
    open_externally(app, *parsed);
    return false;
  case NavigationDecision::Refuse:
    return false;
  }
  return false;
}

void on_main_new_window(const fw::AppHandle& app, const std::string& url) {
  auto parsed = fw::url::parse(url);
  if (parsed && is_external_new_window_url(*parsed))
    open_externally(app, *parsed);
}

bool on_main_network_failure(const fw::AppHandle& app, const fw::url::Url& web_app_origin,
                             const std::string& url) {
  auto page = fw::url::parse(url);
  if (!page || !same_origin(*page, web_app_origin))
    return false;
  // Posted: the webview is still reporting the failed load when this runs.
  app.post([weak = app.weak(), loader = loader_page_for(*page)] {
    if (auto app = weak.lock())
      (void)app->window(kMainWindow).navigate(loader);
  });
  return true;
}

bool on_main_download(const fw::AppHandle& app, fw::DownloadEvent& event) {
  if (event.kind == fw::DownloadEvent::Kind::Finished)
    return true;
  const auto downloads = app.directories().downloads;
  if (!downloads)
    return false;
  event.destination = unique_download_path(event.destination, event.url, *downloads).string();
  return true;
}

} // namespace zanto
