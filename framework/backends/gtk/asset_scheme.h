#pragma once

#include "framework/core/platform.h"

#include <functional>
#include <string>
#include <webkit2/webkit2.h>

namespace fw::gtk {

using AssetServer = std::function<AssetResponse(const std::string& path)>;

// Answers one request of the local-origin scheme. Only the reserved host is served; any other
// host of the scheme would be a second origin with the same files, so it gets 404.
// Main thread (WebKit calls scheme handlers there).
void answer_asset_request(WebKitURISchemeRequest* request, const AssetServer& serve);

} // namespace fw::gtk
