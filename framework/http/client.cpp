/*
 * Builds a Client from checked settings and turns each head, get and post call into a Request that
 * send runs on a new detail::Transfer. create first makes sure libcurl's global setup succeeded,
 * then refuses settings that libcurl would misread. In test builds a second create overload also
 * checks and stores transport overrides. send configures the transfer from the settings, applies
 * any overrides after that and only then performs it, so a setup failure returns before anything
 * is sent.
 */
#include "framework/http/client.h"

#include "framework/http/curl_global.h"
#include "framework/http/request_validation.h"
#include "framework/http/transfer.h"

#include <string>
#include <utility>

namespace fw::http {
namespace {

std::unexpected<Failure> invalid_setting(std::string description) {
  return std::unexpected(Failure{FailureKind::Other, std::move(description)});
}

Request make_request(std::string method, std::string_view url) {
  Request request;
  request.method = std::move(method);
  request.url = std::string(url);
  return request;
}

} // namespace

std::expected<Client, Failure> Client::create(ClientSettings settings) {
  if (auto ready = detail::ensure_curl_ready(); !ready) {
    return std::unexpected(ready.error());
  }
  // libcurl reads a zero time-out as "wait forever".
  if (settings.total_timeout.count() <= 0) {
    return invalid_setting("the total time-out must be positive");
  }
  // The user agent is sent as a header field, so CR, LF or NUL in it would split or end the
  // request head.
  if (!detail::is_safe_field_value(settings.user_agent)) {
    return invalid_setting("the user agent has a line break or NUL in it");
  }
  return Client(std::move(settings));
}

#ifdef FW_TEST_BUILD
std::expected<Client, Failure> Client::create(ClientSettings settings,
                                              TransportOverrides overrides) {
  // Runs every check of the plain create first, so bad ClientSettings fail before any override is
  // examined.
  auto client = create(std::move(settings));
  if (!client) {
    return client;
  }
  // Colons would break libcurl's HOST:PORT:ADDRESS:PORT entries (so no IPv6 literals here).
  const auto usable = [](const std::string& host, const std::string& address) {
    return !host.empty() && !address.empty() && host.find(':') == std::string::npos &&
           address.find(':') == std::string::npos;
  };
  for (const auto& mapping : overrides.host_mappings) {
    if (!usable(mapping.host, mapping.address)) {
      return invalid_setting("invalid host mapping \"" + mapping.host + "\" -> \"" +
                             mapping.address + "\"");
    }
  }
  for (const auto& mapping : overrides.host_port_mappings) {
    if (!usable(mapping.host, mapping.address) || mapping.port == 0) {
      return invalid_setting("invalid host mapping \"" + mapping.host + "\" -> \"" +
                             mapping.address + ":" + std::to_string(mapping.port) + "\"");
    }
  }
  if (overrides.extra_ca_file) {
    // The error_code overload keeps is_regular_file from throwing; a missing path, a directory or
    // an unreadable path all count as not found.
    std::error_code error;
    if (!std::filesystem::is_regular_file(*overrides.extra_ca_file, error)) {
      return invalid_setting("CA file not found: " + overrides.extra_ca_file->string());
    }
  }
  // Stored only once every mapping and the CA file have passed.
  client->overrides_ = std::move(overrides);
  return client;
}
#endif

std::expected<Response, Failure> Client::head(std::string_view url) const {
  return send(make_request("HEAD", url));
}

std::expected<Response, Failure> Client::get(std::string_view url, HeadCheck on_head) const {
  Request request = make_request("GET", url);
  request.on_head = std::move(on_head);
  return send(request);
}

std::expected<Response, Failure> Client::post(std::string_view url, std::string body,
                                              std::string_view content_type,
                                              HeadCheck on_head) const {
  Request request = make_request("POST", url);
  request.body = std::move(body);
  request.on_head = std::move(on_head);
  // An empty content_type adds no Content-Type field at all, rather than an empty one.
  if (!content_type.empty()) {
    request.headers.emplace_back("Content-Type", std::string(content_type));
  }
  return send(request);
}

std::expected<Response, Failure> Client::send(const Request& request) const {
  detail::Transfer transfer(request);
  if (auto configured = transfer.configure(settings_); !configured) {
    return std::unexpected(std::move(configured.error()));
  }
#ifdef FW_TEST_BUILD
  // Applied only after configure succeeded; a failure of either step returns before perform sends
  // anything.
  if (auto applied = transfer.apply(overrides_); !applied) {
    return std::unexpected(std::move(applied.error()));
  }
#endif
  return transfer.perform();
}

} // namespace fw::http
