#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fw::http {

// Why a request got no usable answer. Any HTTP status, 4xx and 5xx included, is an answer and
// never a Failure.
enum class FailureKind {
  Resolve,  // the host name did not resolve
  Connect,  // no TCP connection (refused, unreachable)
  Tls,      // handshake failed or the peer's certificate or host name did not verify
  Timeout,  // the total time-out ran out before the whole answer arrived
  TooLarge, // the answer body exceeded ClientSettings::max_body_bytes
  Other,    // anything else: bad request or URL, unsupported scheme, broken connection, ...
};

struct Failure {
  FailureKind kind;
  std::string description; // for logs and user-facing messages; not meant to be parsed
  // Set when the final answer's head had arrived and its body then could not be read in full
  // (cut short, too large, out of time): the status of that answer. Empty when no answer came.
  std::optional<long> answered_status{};

  // Whether an answer came and only its body failed: a read failure, not a missing answer.
  [[nodiscard]] bool is_body_failure() const noexcept { return answered_status.has_value(); }
};

[[nodiscard]] std::string_view to_string(FailureKind kind) noexcept;

} // namespace fw::http
