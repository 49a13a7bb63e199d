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
};

// An error travels as a value; `message` is the text a caller may show to the user as is.
struct Error {
  ErrorKind kind = ErrorKind::Failed;
  std::string message;
};

template <class T = void> using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{ErrorKind::Failed, std::move(message)});
}

inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return std::unexpected<Error>(Error{kind, std::move(message)});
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
  }
  return "failed";
}

} // namespace fw
