#pragma once

#include <string>
#include <string_view>

#include "framework/url/url.h"

namespace fw {

// The origin under which a backend serves the embedded pages itself, never from the network.
// Each backend declares exactly one form, and only that form counts as a local page: on Linux an
// http(s) ".localhost" host would reach whatever listens on loopback.
struct LocalPageOrigin {
  // A custom scheme ("app"), or "http"/"https" where the webview intercepts such requests.
  std::string scheme;
  std::string host;
};

// The custom-scheme form, for webviews that accept custom schemes (GTK, headless).
inline constexpr std::string_view kAssetScheme = "app";
inline constexpr std::string_view kAssetSchemeHost = "localhost";
// The host of the intercepted http(s) form, for webviews that serve only http(s) to intercepted
// requests (the planned Windows backend).
inline constexpr std::string_view kAssetHttpHost = "shell.localhost";

inline LocalPageOrigin custom_scheme_local_origin() {
  return {std::string(kAssetScheme), std::string(kAssetSchemeHost)};
}

// The URL a window loads for `address`: one with a scheme (RFC 3986: a letter, then letters,
// digits, "+", "-" or ".", then ":") as given; anything else is the path of an embedded file on
// `origin` ("index.html" and "/index.html" alike).
std::string page_url(std::string_view address, const LocalPageOrigin& origin);

// Whether `url` lies on `origin`. Path, query and user information play no part. A port plays
// none on a custom scheme (the backend serves it whatever the port), but an http(s) URL with an
// explicit port goes to the network and is never local.
bool is_local_page_url(std::string_view url, const LocalPageOrigin& origin);
bool is_local_page_url(const url::Url& url, const LocalPageOrigin& origin);

} // namespace fw
