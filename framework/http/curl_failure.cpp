/*
 * Turns a libcurl result code into a Failure. Its kind sorts the code by cause, and its
 * description is libcurl's error buffer when one is given, or else libcurl's generic text for the
 * code.
 */
#include "framework/http/curl_failure.h"

#include <string>

namespace fw::http::detail {
namespace {

// Only resolution, connection, time-out, size-limit and TLS codes get their own kind; every other
// code, success included, lands in Other.
FailureKind kind_of(CURLcode code) {
  switch (code) {
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY:
    return FailureKind::Resolve;
  case CURLE_COULDNT_CONNECT:
    return FailureKind::Connect;
  case CURLE_OPERATION_TIMEDOUT:
    return FailureKind::Timeout;
  case CURLE_FILESIZE_EXCEEDED:
    return FailureKind::TooLarge;
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
  case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
  case CURLE_SSL_INVALIDCERTSTATUS:
  case CURLE_SSL_CRL_BADFILE:
  case CURLE_SSL_ENGINE_NOTFOUND:
  case CURLE_SSL_ENGINE_SETFAILED:
  case CURLE_SSL_ENGINE_INITFAILED:
  case CURLE_SSL_SHUTDOWN_FAILED:
  case CURLE_SSL_CLIENTCERT:
  case CURLE_USE_SSL_FAILED:
    return FailureKind::Tls;
  default:
    return FailureKind::Other;
  }
}

} // namespace

Failure failure_from_curl(CURLcode code, std::string_view detail) {
  // A non-empty detail replaces the generic text for the code entirely; the two are never joined.
  std::string description =
      detail.empty() ? std::string(curl_easy_strerror(code)) : std::string(detail);
  return Failure{kind_of(code), std::move(description)};
}

} // namespace fw::http::detail
