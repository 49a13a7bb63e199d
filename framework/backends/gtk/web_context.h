#pragma once

#include "framework/backends/gtk/asset_scheme.h"
#include "framework/backends/gtk/glib_ptr.h"
#include "framework/backends/gtk/xdg_directories.h"

#include <functional>
#include <optional>
#include <webkit2/webkit2.h>

namespace fw::gtk {

// The one WebKit context shared by every window: the local-origin scheme, downloads, and the
// folders where the engine keeps its storage and caches. Main thread only.
class WebContext {
public:
  using DownloadStarted = std::function<void(WebKitDownload*)>;

  // `folders`: where the engine keeps what it stores; nothing keeps it all in memory, so that it
  // never falls back to folders of its own choosing.
  WebContext(AssetServer serve, DownloadStarted on_download,
             const std::optional<EngineFolders>& folders);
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
