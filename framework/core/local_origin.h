#pragma once

#include <string>
#include <string_view>

#include "framework/url/url.h"

namespace fw {

// The pair of origins under which embedded pages are served: the custom scheme with host
// "localhost" (used where the webview accepts custom schemes) and an http(s) host reserved under
// ".localhost" (used where it only serves http(s) to intercepted requests).
inline constexpr std::string_view kAssetScheme = "app";
inline constexpr std::string_view kAssetSchemeHost = "localhost";
inline constexpr std::string_view kAssetHttpHost = "shell.localhost";

// "app://localhost/" + path, the URL the backends here load for an embedded file.
inline std::string asset_url(std::string_view path) {
  std::string url = std::string(kAssetScheme) + "://" + std::string(kAssetSchemeHost) + "/";
  while (!path.empty() && path.front() == '/')
    path.remove_prefix(1);
  url += path;
  return url;
}

} // namespace fw

namespace fw {

// Whether `url` lies on either form of the local page origin; port, path and user information
// play no part.
bool is_local_page_url(std::string_view url);
bool is_local_page_url(const url::Url& url);

} // namespace fw
