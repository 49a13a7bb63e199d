#include "framework/backends/gtk/web_context.h"

#include "framework/core/local_origin.h"

#include <string>

namespace fw::gtk {
namespace {

GObjectPtr<WebKitWebsiteDataManager>
website_data_manager(const std::optional<EngineFolders>& folders) {
  if (!folders)
    return adopt(webkit_website_data_manager_new_ephemeral());
  return adopt(webkit_website_data_manager_new(
      "base-data-directory", folders->data.c_str(), "base-cache-directory",
      folders->cache.c_str(), nullptr));
}

} // namespace

WebContext::WebContext(AssetServer serve, DownloadStarted on_download,
                       const std::optional<EngineFolders>& folders)
    : on_download_(std::move(on_download)),
      context_(adopt(
          webkit_web_context_new_with_website_data_manager(website_data_manager(folders).get()))) {
  const std::string scheme(kAssetScheme);
  // The context owns the server copy and frees it with the scheme registration.
  webkit_web_context_register_uri_scheme(
      context_.get(), scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        answer_asset_request(request, *static_cast<AssetServer*>(data));
      },
      new AssetServer(std::move(serve)),
      [](gpointer data) { delete static_cast<AssetServer*>(data); });

  // Secure so the pages are a secure context; CORS-enabled so they may fetch each other. Not
  // "local": that breaks subresource integrity checks.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  download_started_ =
      connect_signal(context_.get(), "download-started", &WebContext::on_download_started, this);
}

void WebContext::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* context = static_cast<WebContext*>(self);
  if (context->on_download_)
    context->on_download_(download);
}

} // namespace fw::gtk
