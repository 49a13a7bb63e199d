#pragma once

#include "framework/core/app.h"
#include "framework/url/url.h"

#include <string>

namespace zanto {

// The web application's origin (scheme, host, port, path "/"), derived afresh from the
// compiled-in web-app URL at every call.
fw::url::Url app_origin();

// Start-up check: the compiled-in web-app URL must parse, or nothing can be served.
[[nodiscard]] fw::Result<> check_app_origin();

// The origin's ASCII serialisation followed by "/*", the remote pattern that admits every page
// of that origin and no other.
std::string remote_origin_pattern(const fw::url::Url& url);

// Whether `url` has the origin of `origin`. A URL with user information never does; opaque
// origins equal nothing, themselves included.
bool same_origin(const fw::url::Url& url, const fw::url::Url& origin);

// Whether `url` lies on `local`, the origin under which the running backend serves the embedded
// pages (AppHandle::local_page_origin).
bool is_app_local_url(const fw::url::Url& url, const fw::LocalPageOrigin& local);

} // namespace zanto
