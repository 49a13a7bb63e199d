/*
 * Sets up libcurl's global state once, checks that this build has TLS and an asynchronous
 * resolver, and keeps the outcome for every later caller.
 */
#include "framework/http/curl_global.h"

#include <curl/curl.h>
#include <string>

namespace fw::http::detail {
namespace {

std::expected<void, Failure> initialize() {
  if (const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return std::unexpected(
        Failure{FailureKind::Other,
                std::string("libcurl initialisation failed: ") + curl_easy_strerror(code)});
  }
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  // A missing version record is treated like missing TLS, so setup never goes on without knowing
  // the build's features.
  if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) {
    return std::unexpected(Failure{FailureKind::Other, "libcurl was built without TLS support"});
  }
  if ((info->features & CURL_VERSION_ASYNCHDNS) == 0) {
    return std::unexpected(Failure{FailureKind::Other,
                                   "libcurl lacks an asynchronous resolver, so time-outs could not "
                                   "bound name resolution"});
  }
  return {};
}

} // namespace

std::expected<void, Failure> ensure_curl_ready() {
  // A function-local static is initialised once even when several threads arrive together.
  static const std::expected<void, Failure> ready = initialize();
  return ready;
}

} // namespace fw::http::detail
