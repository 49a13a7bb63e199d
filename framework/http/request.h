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

struct Request {
  // An HTTP method token. "HEAD" and "GET" carry no body; any other method sends `body`.
  std::string method = "GET";
  std::string url; // http:// or https:// only
  // Sent in order, in addition to the client's own (User-Agent). Values must not contain CR or LF.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body; // sent byte for byte
  ProgressCallback on_progress;
};

} // namespace fw::http
