#pragma once

#include "framework/http/client.h"
#include "framework/plugins/updater/error.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw::updater {

// Extra request headers the updater was configured with, sent in order.
using RequestHeaders = std::vector<std::pair<std::string, std::string>>;

// Client settings for each kind of request: a body cap of at most kMaxManifestBytes or
// kMaxPackageBytes (a smaller cap in `base` is kept), the updater's user agent, no redirects
// (a 3xx is an answer the status rule refuses) and a total time-out so that a server that
// stalls cannot hold a check or an installation for ever.
[[nodiscard]] http::ClientSettings manifest_client_settings(http::ClientSettings base = {});
[[nodiscard]] http::ClientSettings package_client_settings(http::ClientSettings base = {});

// GET with "Accept: application/json" unless `headers` has an Accept. 204: no update (empty);
// any other 2xx: the body; anything else fails without its body being read. The client must cap
// bodies at kMaxManifestBytes:
// an announced Content-Length over the cap is refused before the body is read, and a body that
// grows past it is cut off. Blocks the calling thread for at most the client's time-out.
[[nodiscard]] std::expected<std::optional<std::string>, Error>
fetch_manifest(const http::Client& client, std::string_view url, const RequestHeaders& headers);

// GET with "Accept: application/octet-stream" unless `headers` has an Accept; only a 2xx
// answer's body is the package (no other body is read). It is held in memory only, never written
// anywhere, and the client must cap it at kMaxPackageBytes as above. Blocks like fetch_manifest.
[[nodiscard]] std::expected<std::string, Error>
download_package(const http::Client& client, std::string_view url, const RequestHeaders& headers);

} // namespace fw::updater
