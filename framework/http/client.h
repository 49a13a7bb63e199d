#pragma once

#include "framework/http/failure.h"
#include "framework/http/request.h"
#include "framework/http/response.h"
#include "framework/http/settings.h"

#include <expected>
#include <string_view>

namespace fw::http {

// Blocking HTTP(S) client over libcurl.
//
// Thread contract: a Client does not change after create(), and every request runs on its own
// curl easy handle, so one Client may serve any number of threads at once (e.g. asio pool
// workers). Each call blocks only its calling thread, for at most the total time-out, and uses
// no signals. Request callbacks run on the calling thread during the call.
//
// TLS: the peer certificate and host name are always verified, and TLS 1.2 is the minimum; there
// is no switch to turn that off. Test builds (FW_TEST_BUILD) alone can map host names to
// local addresses and trust a test CA, through TransportOverrides.
class Client {
public:
  // Fails with FailureKind::Other on invalid settings or when libcurl cannot be set up.
  [[nodiscard]] static std::expected<Client, Failure> create(ClientSettings settings);
#ifdef FW_TEST_BUILD
  [[nodiscard]] static std::expected<Client, Failure> create(ClientSettings settings,
                                                             TransportOverrides overrides);
#endif

  // Ends once the answer's head is in; the body is never read.
  [[nodiscard]] std::expected<Response, Failure> head(std::string_view url) const;
  // `on_head` decides from the status whether the body is read (Request::on_head; empty: always).
  [[nodiscard]] std::expected<Response, Failure> get(std::string_view url,
                                                     HeadCheck on_head = {}) const;
  // Sends `body` with the given Content-Type (none when empty).
  [[nodiscard]] std::expected<Response, Failure> post(std::string_view url, std::string body,
                                                      std::string_view content_type,
                                                      HeadCheck on_head = {}) const;
  // A failure whose is_body_failure() holds came after the answer's head: the answer arrived and
  // its body could not be read in full.
  [[nodiscard]] std::expected<Response, Failure> send(const Request& request) const;

  [[nodiscard]] const ClientSettings& settings() const noexcept {
    return settings_;
  }

private:
  explicit Client(ClientSettings settings) : settings_(std::move(settings)) {}

  ClientSettings settings_;
#ifdef FW_TEST_BUILD
  TransportOverrides overrides_;
#endif
};

} // namespace fw::http
