#include "framework/backends/gtk/opener.h"

#include "framework/backends/gtk/bounded_wait.h"
#include "framework/backends/gtk/glib_ptr.h"

#include <gio/gio.h>

namespace fw::gtk {
namespace {

Result<> launch_failure(const GErrorSlot& error) {
  return fail(std::string("Could not open the URL: ") + error.message());
}

} // namespace

Result<> open_with_default_handler(const std::string& url, const std::shared_ptr<TaskQueue>& queue,
                                   std::chrono::milliseconds limit) {
  if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr))
    return fail("Could not open the URL: it is not a valid URL");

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
