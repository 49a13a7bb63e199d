#pragma once

// Why a launch could neither become the running instance nor hand over to it.
// Thread contract: a plain value.

#include <string>

namespace fw::single_instance {

enum class HandOverFailure {
  // No folder that only this user can open is available for the socket.
  NoPrivateFolder,
  // Another launch holds the lock but did not take the request within the time-out.
  NoAnswer,
  // Anything else: an unusable identifier, or a socket or lock call that failed.
  System,
};

struct HandOverError {
  HandOverFailure kind = HandOverFailure::System;
  // Short, for standard error.
  std::string message;
};

} // namespace fw::single_instance
