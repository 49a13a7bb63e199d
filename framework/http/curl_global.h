#pragma once

// Internal to fw_http.

#include "framework/http/failure.h"

#include <expected>

namespace fw::http::detail {

// Runs curl_global_init exactly once per process, thread-safely, and checks that this libcurl
// can bound name resolution by the time-out (asynchronous resolver) without signals. The global
// state is kept for the life of the process on purpose: curl_global_cleanup is not safe while
// other threads might still use libcurl.
[[nodiscard]] std::expected<void, Failure> ensure_curl_ready();

} // namespace fw::http::detail
