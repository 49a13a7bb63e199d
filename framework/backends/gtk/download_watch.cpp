#include "framework/backends/gtk/download_watch.h"

#include "framework/backends/gtk/glib_ptr.h"

#include <system_error>

namespace fw::gtk {
namespace {

// The handler may have reserved the destination by creating it empty (so no other download takes
// the name). WebKit deletes it when a transfer fails, but not when its network process dies
// mid-transfer: then the download object just goes away. An empty regular file there after such
// an end holds no data, so removing it frees the name and loses nothing.
void remove_empty_reservation(const std::string& destination) noexcept {
  try {
    if (destination.empty())
      return;
    const std::filesystem::path path(destination);
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
      return;
    if (std::filesystem::file_size(path, error) == 0 && !error)
      std::filesystem::remove(path, error);
  } catch (...) {
  }
}

struct Watch {
  enum class State { Pending, Refused, Failed, Finished };

  Watch(DownloadHandler handler, std::filesystem::path downloads_dir)
      : handler(std::move(handler)), downloads_dir(std::move(downloads_dir)) {}
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  ~Watch() {
    // Gone without "failed" or "finished": the transfer was abandoned.
    if (state == State::Pending)
      remove_empty_reservation(destination);
  }

  DownloadHandler handler;
  std::filesystem::path downloads_dir;
  std::string url;
  // Empty until the handler accepted the download.
  std::string destination;
  State state = State::Pending;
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
    watch.state = Watch::State::Refused;
    webkit_download_cancel(download);
    return TRUE;
  }
  watch.destination = event.destination;
  // A file URI works with every 4.1 release; only later ones also take a plain path.
  GCharPtr uri(g_filename_to_uri(event.destination.c_str(), nullptr, nullptr));
  if (!uri) {
    watch.state = Watch::State::Refused;
    webkit_download_cancel(download);
    return TRUE;
  }
  // A reserved destination exists already; writing into it is what the handler asked for.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void on_failed(WebKitDownload*, GError*, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  if (watch.state != Watch::State::Pending)
    return;
  watch.state = Watch::State::Failed;
  remove_empty_reservation(watch.destination);
}

void on_finished(WebKitDownload*, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  // A download the handler refused was its own decision; it is not reported back.
  if (watch.state == Watch::State::Refused)
    return;
  const bool failed = watch.state == Watch::State::Failed;
  watch.state = Watch::State::Finished;
  DownloadEvent event;
  event.kind = DownloadEvent::Kind::Finished;
  event.url = watch.url;
  event.destination = watch.destination;
  event.success = !failed;
  (void)ask(watch, event);
}

} // namespace

void watch_download(WebKitDownload* download, const DownloadHandler& handler,
                    const std::optional<std::filesystem::path>& downloads_dir) {
  auto* watch = new Watch(handler, downloads_dir.value_or(std::filesystem::path()));
  // The download owns the watch; its handlers die with it too.
  g_object_set_data_full(G_OBJECT(download), "fw-download-watch", watch,
                         [](gpointer data) { delete static_cast<Watch*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), watch);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), watch);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), watch);
}

} // namespace fw::gtk
