/*
 * Signal handlers that turn WebKit's policy and "create" requests into calls on the window's
 * WindowSpec callbacks, then settle each decision from the answer. Exceptions from the callbacks
 * are caught here because they must not unwind through GLib's signal emission. A throwing
 * navigation callback refuses the navigation, and a throwing new-window callback is ignored.
 */
#include "framework/backends/gtk/navigation_policy.h"

#include "framework/core/window.h"

#include <string>

namespace fw::gtk {
namespace {

std::string request_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // A request without a URI reaches the callbacks as an empty string.
  return uri ? uri : "";
}

void report_new_window(const WindowSpec& spec, const std::string& url) {
  if (!spec.on_new_window)
    return;
  try {
    spec.on_new_window(url);
  } catch (...) {
  }
}

bool navigation_allowed(const WindowSpec& spec, const std::string& url) {
  if (!spec.on_navigation)
    return true;
  try {
    return spec.on_navigation(url);
  } catch (...) {
    return false;
  }
}

} // namespace

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer data) {
  // The handler must be connected with the WindowSpec as its data, and that WindowSpec must stay
  // alive as long as the view can emit.
  const auto& spec = *static_cast<const WindowSpec*>(data);
  switch (type) {
  case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (navigation_allowed(spec, request_uri(action)))
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    // TRUE tells WebKit the decision is made here.
    return TRUE;
  }
  case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    report_new_window(spec, request_uri(action));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    // FALSE leaves responses the view can show to WebKit's default handling.
    return FALSE;
  }
  }
  return FALSE;
}

GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  report_new_window(*static_cast<const WindowSpec*>(data), request_uri(action));
  return nullptr;
}

} // namespace fw::gtk
