#include "framework/backends/gtk/download_watch.h"

#include "framework/backends/gtk/glib_ptr.h"

namespace fw::gtk {
namespace {

struct Watch {
  DownloadHandler handler;
  std::filesystem::path downloads_dir;
  std::string url;
  std::string destination;
  bool failed = false;
  bool refused = false;
};

bool ask(Watch& watch, DownloadEvent& event) {
  try {
    return watch.handler(event);
  } catch (...) {
    return false;
  }
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  if (WebKitURIRequest* request = webkit_download_get_request(download))
    watch.url = webkit_uri_request_get_uri(request);
  DownloadEvent event;
  event.kind = DownloadEvent::Kind::Requested;
  event.url = watch.url;
  event.destination =
      (watch.downloads_dir / (suggested && *suggested ? suggested : "download")).string();
  if (!ask(watch, event)) {
    watch.refused = true;
    webkit_download_cancel(download);
    return TRUE;
  }
  watch.destination = event.destination;
  // The 4.x API takes a file URI here.
  GCharPtr uri(g_filename_to_uri(event.destination.c_str(), nullptr, nullptr));
  if (!uri) {
    watch.refused = true;
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void on_failed(WebKitDownload*, GError*, gpointer data) {
  static_cast<Watch*>(data)->failed = true;
}

void on_finished(WebKitDownload*, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  // A download the handler refused was its own decision; it is not reported back.
  if (watch.refused)
    return;
  DownloadEvent event;
  event.kind = DownloadEvent::Kind::Finished;
  event.url = watch.url;
  event.destination = watch.destination;
  event.success = !watch.failed;
  (void)ask(watch, event);
}

} // namespace

void watch_download(WebKitDownload* download, const DownloadHandler& handler,
                    const std::optional<std::filesystem::path>& downloads_dir) {
  auto* watch = new Watch{handler, downloads_dir.value_or(std::filesystem::path()), {}, {}};
  // The download owns the watch; its handlers die with it too.
  g_object_set_data_full(G_OBJECT(download), "fw-download-watch", watch,
                         [](gpointer data) { delete static_cast<Watch*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), watch);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), watch);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), watch);
}

} // namespace fw::gtk
