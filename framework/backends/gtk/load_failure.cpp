/*
 * Classifies a failed WebKit load by its GError domain and code and, for network failures only,
 * offers the failing URI to the window's handler, which decides whether the error page is
 * suppressed.
 */
#include "framework/backends/gtk/load_failure.h"

#include "framework/core/window.h"

#include <string>

namespace fw::gtk {

// Example: a `G_IO_ERROR` other than cancelled counts as a network failure, a cancelled one does
// not, and errors of domains not listed here do not.
bool is_network_failure(const GError* error) {
  if (!error)
    return false;
  if (error->domain == G_RESOLVER_ERROR || error->domain == G_TLS_ERROR)
    return true;
  if (error->domain == G_IO_ERROR)
    return error->code != G_IO_ERROR_CANCELLED;
  // WebKit reports its own time-outs in this domain too, under a code of their own.
  if (error->domain == WEBKIT_NETWORK_ERROR)
    return error->code != WEBKIT_NETWORK_ERROR_CANCELLED &&
           error->code != WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL &&
           error->code != WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST;
  return false;
}

gboolean report_load_failure(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                             gpointer data) {
  const auto& spec = *static_cast<const WindowSpec*>(data);
  if (!spec.on_network_failure || !failing_uri || !is_network_failure(error))
    return FALSE;
  // Exceptions must not unwind into GTK's C frames; one counts as not handled, so WebKit shows its
  // own error page.
  try {
    return spec.on_network_failure(failing_uri) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

} // namespace fw::gtk
