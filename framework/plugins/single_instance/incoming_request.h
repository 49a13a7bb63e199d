#pragma once

// One accepted hand-over connection, its request gathered as the bytes arrive, never waiting
// for them, so that one slow sender holds up no other.
//
// Thread contract: a plain value, used by the one thread that serves connections.

#include "framework/os/unique_fd.h"
#include "framework/plugins/single_instance/launch_request.h"

#include <chrono>
#include <optional>
#include <string>

namespace fw::single_instance {

class IncomingRequest {
public:
  enum class Progress {
    Waiting,  // more bytes are due
    Complete, // the whole message is here and well-formed: take_request()
    Dropped,  // closed, failed, over-long or malformed: close it unanswered
  };

  IncomingRequest(os::UniqueFd connection, std::chrono::steady_clock::time_point deadline);

  // Reads whatever has arrived, up to the end of the message.
  [[nodiscard]] Progress read_available();
  // After Complete: the request, once.
  [[nodiscard]] LaunchRequest take_request();
  // Sends the acknowledgement byte if the socket takes it at once; the sender is waiting for
  // it with an empty buffer, so it does.
  void acknowledge() const;

  [[nodiscard]] int fd() const { return connection_.get(); }
  [[nodiscard]] std::chrono::steady_clock::time_point deadline() const { return deadline_; }

private:
  // The message length from the prefix, once it is here and within bounds.
  [[nodiscard]] std::optional<std::size_t> expected_size() const;

  os::UniqueFd connection_;
  std::chrono::steady_clock::time_point deadline_;
  std::string received_;
  std::optional<LaunchRequest> request_;
};

} // namespace fw::single_instance
