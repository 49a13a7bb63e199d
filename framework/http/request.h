#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fw::http {

struct Progress {
  std::uint64_t received_bytes = 0;
  std::optional<std::uint64_t> total_bytes; // empty when the server did not announce a length
};

// Called on the requesting thread whenever more of the body has arrived. Exceptions it throws
// end the request with FailureKind::Other.
using ProgressCallback = std::function<void(const Progress&)>;

// What happens to an answer's body, decided as soon as its head is in.
enum class BodyChoice {
  Read, // read it in full: the Response carries it
  Skip, // never read it: the connection is dropped at once and the Response's body stays empty
};

// Called on the requesting thread once the final answer's status line and fields have arrived
// (not for interim 1xx answers, nor for redirects the client follows), before any of its body is
// read. Exceptions it throws end the request with FailureKind::Other.
using HeadCheck = std::function<BodyChoice(long status)>;

// Reads the body of a 2xx answer only: what a caller wants that treats every other status as a
// refusal, whatever its body says.
[[nodiscard]] inline BodyChoice read_success_body(long status) noexcept {
  return status >= 200 && status <= 299 ? BodyChoice::Read : BodyChoice::Skip;
}

struct Request {
  // An HTTP method token. "HEAD" and "GET" carry no body; any other method sends `body`.
  std::string method = "GET";
  std::string url; // http:// or https:// only
  // Sent in order, in addition to the client's own (User-Agent). Values must not contain CR or LF.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body; // sent byte for byte
  ProgressCallback on_progress;
  // Empty: every answer's body is read.
  HeadCheck on_head;
};

} // namespace fw::http
