#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace fw::gtk {

// "decide-policy" handler; `spec` is the window's WindowSpec. Main-frame and subframe navigations
// go to `on_navigation` (WebKitGTK's policy decision does not say which frame navigates), which
// may refuse them; target=_blank goes to `on_new_window` and never opens anything; responses the
// view cannot show become downloads.
gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer spec);

// "create" handler (window.open): reports the URL to `on_new_window` and returns no view, so no
// window is created.
GtkWidget* refuse_new_view(WebKitWebView* view, WebKitNavigationAction* action, gpointer spec);

} // namespace fw::gtk
