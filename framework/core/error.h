#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace fw {

// Why an operation failed, for callers that act on the reason; the message is for people.
enum class ErrorKind {
  Failed,      // the operation did not succeed (the default)
  NotFound,    // the window, menu item, tray icon or state named does not exist
  Invalid,     // the caller's input was refused (a relative folder, a bad event name, ...)
  Unavailable, // the event loop, the backend or a desktop service cannot answer now
  Unsupported, // this backend cannot do it at all
  Ended,       // no fault: the process has done its work without running (a later launch handed
               // over to the running one); `main` ends with `exit_status`
};

// An error travels as a value; `message` is the text a caller may show to the user as is.
struct Error {
  ErrorKind kind = ErrorKind::Failed;
  std::string message;
  int exit_status = 0; // only for ErrorKind::Ended; `message` is then empty or a line to print
};

template <class T = void> using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{ErrorKind::Failed, std::move(message)});
}

inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return std::unexpected<Error>(Error{kind, std::move(message)});
}

// Asks the caller up to `main` to end the process with `status`, printing `message` if any.
inline std::unexpected<Error> end_process(int status, std::string message = {}) {
  return std::unexpected<Error>(Error{ErrorKind::Ended, std::move(message), status});
}

[[nodiscard]] constexpr std::string_view to_string(ErrorKind kind) noexcept {
  switch (kind) {
  case ErrorKind::Failed:
    return "failed";
  case ErrorKind::NotFound:
    return "not found";
  case ErrorKind::Invalid:
    return "invalid";
  case ErrorKind::Unavailable:
    return "unavailable";
  case ErrorKind::Unsupported:
    return "unsupported";
  case ErrorKind::Ended:
    return "ended";
  }
  return "failed";
}

} // namespace fw
