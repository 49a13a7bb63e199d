/*
 * Gathers one length-prefixed hand-over message from an accepted connection without blocking, then
 * answers it with the acknowledgement byte. expected_size() reads the 4-byte prefix to fix how
 * many bytes the message needs, and read_available() reads only up to that count, so it never
 * consumes bytes past the message. Once the body is here and decodes, take_request() hands the
 * request out.
 */
#include "framework/plugins/single_instance/incoming_request.h"

#include "framework/os/stream_io.h"
#include "framework/plugins/single_instance/wire_format.h"

#include <algorithm>
#include <array>

namespace fw::single_instance {

IncomingRequest::IncomingRequest(os::UniqueFd connection,
                                 std::chrono::steady_clock::time_point deadline)
    : connection_(std::move(connection)), deadline_(deadline) {}

std::optional<std::size_t> IncomingRequest::expected_size() const {
  // Until all four prefix bytes are here, only those four are asked for.
  if (received_.size() < kLengthPrefixBytes)
    return kLengthPrefixBytes;
  std::array<char, kLengthPrefixBytes> prefix{};
  std::copy_n(received_.begin(), kLengthPrefixBytes, prefix.begin());
  const std::uint32_t length = decode_length(prefix);
  // A zero length or one beyond kMaxMessageBytes drops the connection before any body is read; for
  // example, a prefix of 00 00 00 0A gives 14.
  if (length == 0 || length > kMaxMessageBytes)
    return std::nullopt;
  return kLengthPrefixBytes + length;
}

IncomingRequest::Progress IncomingRequest::read_available() {
  std::array<char, 64 * 1024> buffer{};
  while (true) {
    // Memory grows with what the sender has really sent, not with the length it announces.
    const auto wanted = expected_size();
    if (!wanted)
      return Progress::Dropped;
    if (received_.size() == *wanted && *wanted > kLengthPrefixBytes)
      break;
    // Reads at most what is still missing, so a body of 10 bytes after a full prefix is read with
    // room 10 at most.
    const std::size_t room = std::min(buffer.size(), *wanted - received_.size());
    const auto got = os::receive_available(connection_.get(), std::span(buffer.data(), room));
    if (got.status == os::ReceiveStatus::Data) {
      received_.append(buffer.data(), got.size);
      continue;
    }
    if (got.status == os::ReceiveStatus::NothingYet)
      return Progress::Waiting;
    return Progress::Dropped; // closed early, or reset
  }
  // The body is everything after the prefix; a body that fails to decode counts as Dropped, not
  // Waiting.
  request_ = decode_request(std::string_view(received_).substr(kLengthPrefixBytes));
  return request_ ? Progress::Complete : Progress::Dropped;
}

LaunchRequest IncomingRequest::take_request() {
  // Only valid after Complete; it moves the request out, so a second call gets a moved-from value.
  return std::move(*request_);
}

void IncomingRequest::acknowledge() const {
  const char ack = kAcknowledgement;
  // The send result is ignored; the connection is closed afterwards either way.
  os::send_without_waiting(connection_.get(), {&ack, 1});
}

} // namespace fw::single_instance
