#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace fw::gtk {

// Whether a failed page load failed on the way to the server: no connection, name resolution,
// refused, TLS or time-out. A load the webview stopped itself (cancelled by another load,
// refused by the navigation handler, turned into a download, an unknown scheme, a missing file)
// is not one; an HTTP error status never fails a load at all.
[[nodiscard]] bool is_network_failure(const GError* error);

// "load-failed" handler; `spec` is the window's WindowSpec. Network failures of the page go to
// `on_network_failure`, which may take them over (the webview then shows no error page).
gboolean report_load_failure(WebKitWebView* view, WebKitLoadEvent event, gchar* failing_uri,
                             GError* error, gpointer spec);

} // namespace fw::gtk
