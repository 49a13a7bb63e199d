#pragma once

// Internal to fw_http.

#include "framework/http/failure.h"

#include <curl/curl.h>
#include <string_view>

namespace fw::http::detail {

// Sorts a libcurl result into our failure kinds. `detail` is libcurl's error buffer, if any.
[[nodiscard]] Failure failure_from_curl(CURLcode code, std::string_view detail);

} // namespace fw::http::detail
