#pragma once

#include "framework/backends/gtk/asset_scheme.h"
#include "framework/backends/gtk/glib_ptr.h"

#include <functional>
#include <webkit2/webkit2.h>

namespace fw::gtk {

// The one WebKit context shared by every window: the local-origin scheme and downloads.
// Main thread only.
class WebContext {
public:
  using DownloadStarted = std::function<void(WebKitDownload*)>;

  WebContext(AssetServer serve, DownloadStarted on_download);
  ~WebContext() = default;
  WebContext(const WebContext&) = delete;
  WebContext& operator=(const WebContext&) = delete;

  WebKitWebContext* get() const { return context_.get(); }

private:
  static void on_download_started(WebKitWebContext* context, WebKitDownload* download,
                                  gpointer self);

  DownloadStarted on_download_;
  GObjectPtr<WebKitWebContext> context_;
  SignalConnection download_started_;
};

} // namespace fw::gtk
