/*
 * Fetches the update manifest and downloads packages over HTTP under fixed bounds.
 * manifest_client_settings() and package_client_settings() build client settings capped for each
 * kind. The fetch functions first refuse a client whose cap is missing or looser, then send a GET
 * that reads a body only for a 2xx status. Transport failures and over-limit bodies become updater
 * errors, and any status outside 2xx becomes BadStatus.
 */
#include "framework/plugins/updater/fetch.h"

#include "framework/http/headers.h"
#include "framework/plugins/updater/limits.h"

#include <algorithm>
#include <chrono>

namespace fw::updater {
namespace {

constexpr std::string_view kUserAgent = "fw-updater/1.0";
constexpr std::chrono::milliseconds kManifestTimeout = std::chrono::minutes(1);
// Room for the largest package on a slow line; only a stalled server runs into it.
constexpr std::chrono::milliseconds kPackageTimeout = std::chrono::minutes(30);

// The caller's body limit is kept only when it is tighter: unset or larger becomes `cap`. User
// agent, redirects and time-out are always overwritten.
http::ClientSettings capped(http::ClientSettings settings, std::size_t cap,
                            std::chrono::milliseconds timeout) {
  settings.max_body_bytes = std::min(settings.max_body_bytes.value_or(cap), cap);
  settings.user_agent = kUserAgent;
  settings.redirects = http::Redirects::Never;
  settings.total_timeout = timeout;
  return settings;
}

// The fetch functions take an already built client, so its settings are checked here rather than
// trusted to have come from the builders above.
std::expected<void, Error> check_cap(const http::Client& client, std::size_t cap) {
  const auto& limit = client.settings().max_body_bytes;
  if (!limit || *limit > cap) {
    return std::unexpected(
        Error{ErrorKind::Misconfigured,
              "the client must cap answer bodies at " + std::to_string(cap) + " bytes"});
  }
  return {};
}

http::Request get_request(std::string_view url, const RequestHeaders& headers,
                          std::string_view accept) {
  http::Request request;
  request.method = "GET";
  request.url = std::string(url);
  request.headers = headers;
  // The name is compared ignoring ASCII case, and a caller's own Accept field is kept instead of
  // adding a second one.
  const bool has_accept = std::ranges::any_of(headers, [](const auto& field) {
    return http::equals_ignoring_ascii_case(field.first, "Accept");
  });
  if (!has_accept) {
    request.headers.emplace_back("Accept", std::string(accept));
  }
  // Any other status fails whatever its body says, so a refusal's body is never waited for.
  request.on_head = http::read_success_body;
  return request;
}

std::expected<http::Response, Error> send(const http::Client& client,
                                          const http::Request& request) {
  auto response = client.send(request);
  if (!response) {
    // Only an over-limit body keeps its own kind; every other client failure is Transport.
    const ErrorKind kind = response.error().kind == http::FailureKind::TooLarge
                               ? ErrorKind::TooLarge
                               : ErrorKind::Transport;
    return std::unexpected(Error{kind, std::move(response.error().description)});
  }
  return std::move(*response);
}

bool is_success(long status) {
  return status >= 200 && status <= 299;
}

std::unexpected<Error> bad_status(long status) {
  return std::unexpected(
      Error{ErrorKind::BadStatus, "the server answered with status " + std::to_string(status)});
}

} // namespace

http::ClientSettings manifest_client_settings(http::ClientSettings base) {
  return capped(std::move(base), kMaxManifestBytes, kManifestTimeout);
}

http::ClientSettings package_client_settings(http::ClientSettings base) {
  return capped(std::move(base), kMaxPackageBytes, kPackageTimeout);
}

std::expected<std::optional<std::string>, Error>
fetch_manifest(const http::Client& client, std::string_view url, const RequestHeaders& headers) {
  if (auto cap = check_cap(client, kMaxManifestBytes); !cap) {
    return std::unexpected(cap.error());
  }
  auto response = send(client, get_request(url, headers, "application/json"));
  if (!response) {
    return std::unexpected(response.error());
  }
  // Checked before the 2xx test because 204 falls inside that range; it gives nullopt instead of
  // an empty body.
  if (response->status == 204) {
    return std::nullopt;
  }
  if (!is_success(response->status)) {
    return bad_status(response->status);
  }
  return std::move(response->body);
}

std::expected<std::string, Error> download_package(const http::Client& client,
                                                   std::string_view url,
                                                   const RequestHeaders& headers) {
  if (auto cap = check_cap(client, kMaxPackageBytes); !cap) {
    return std::unexpected(cap.error());
  }
  auto response = send(client, get_request(url, headers, "application/octet-stream"));
  if (!response) {
    return std::unexpected(response.error());
  }
  // Unlike the manifest, a 204 here counts as success and returns whatever body it carries,
  // usually empty.
  if (!is_success(response->status)) {
    return bad_status(response->status);
  }
  return std::move(response->body);
}

} // namespace fw::updater
