#include "framework/backends/gtk/opener.h"

#include "framework/backends/gtk/bounded_wait.h"
#include "framework/backends/gtk/glib_ptr.h"
#include "framework/url/url.h"

#include <gio/gio.h>

namespace fw::gtk {
namespace {

Result<> launch_failure(const GErrorSlot& error) {
  return fail(std::string("Could not open the URL: ") + error.message());
}

} // namespace

Result<> open_with_default_handler(const std::string& text, const std::shared_ptr<TaskQueue>& queue,
                                   std::chrono::milliseconds limit) {
  // The URL is judged by the same standard the webview and the navigation policy use. GLib's own
  // RFC 3986 check would refuse links a browser follows ("?q=100%", "/a%00b"). The launcher needs
  // no escaping of its own: a serialised URL is ASCII without control characters, and GIO quotes
  // it as one argument of the handler's command line.
  const auto parsed = url::parse(text);
  if (!parsed)
    return fail("Could not open the URL: it is not a valid URL");
  const std::string url = parsed->href();

  if (g_main_context_is_owner(g_main_context_default())) {
    GErrorSlot error;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, error.out()))
      return launch_failure(error);
    return {};
  }

  auto pending = std::make_shared<PendingResult>();
  // Shared because posted closures must be copyable; the last owner settles if nobody ran it.
  auto settle = std::make_shared<SettleOnDrop>(
      pending, "Could not open the URL: the event loop is not running");
  queue->post([url, settle] {
    // The callback owns the settle-on-drop guard until GIO reports.
    auto* guard = new SettleOnDrop(std::move(*settle));
    g_app_info_launch_default_for_uri_async(
        url.c_str(), nullptr, nullptr,
        +[](GObject*, GAsyncResult* result, gpointer data) {
          std::unique_ptr<SettleOnDrop> owned(static_cast<SettleOnDrop*>(data));
          GErrorSlot error;
          if (g_app_info_launch_default_for_uri_finish(result, error.out()))
            (**owned).set({});
          else
            (**owned).set(launch_failure(error));
        },
        guard);
  });
  return pending->wait_for(limit, "Could not open the URL: no answer from the desktop");
}

} // namespace fw::gtk
