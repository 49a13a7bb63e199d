#pragma once

// What window "main" may load. Pure functions of their arguments; safe from any thread.

#include "framework/core/local_origin.h"
#include "framework/url/url.h"

namespace zanto {

enum class NavigationDecision {
  Allow,          // the web view loads the URL
  OpenExternally, // the system's default handler opens it; the web view stays where it is
  Refuse,         // nothing happens
};

// Whether a web-app origin on "localhost" or "127.0.0.1" may be shown. Window "main" refuses it.
enum class LoopbackWebApp { Refuse, Allow };

// The navigation policy of window "main". `url` and `web_app_origin` are parsed URLs; schemes
// and hosts are compared as the parser yields them. `local` is the origin under which the
// running backend serves the embedded pages.
[[nodiscard]] NavigationDecision classify_navigation(const fw::url::Url& url,
                                                     const fw::url::Url& web_app_origin,
                                                     const fw::LocalPageOrigin& local,
                                                     LoopbackWebApp loopback);

// A new-window request that goes to the system's default handler: "mailto", or "https" without
// user name or password.
[[nodiscard]] bool is_external_new_window_url(const fw::url::Url& url);

// A link the web application may ask the shell to open: one on the web-app origin, or "https"
// without user name or password.
[[nodiscard]] bool is_openable_external_url(const fw::url::Url& url,
                                            const fw::url::Url& web_app_origin);

} // namespace zanto
