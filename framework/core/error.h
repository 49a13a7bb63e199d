#pragma once

#include <expected>
#include <string>
#include <utility>

namespace fw {

// An error travels as a value; `message` is the text a caller may show to the user as is.
struct Error {
  std::string message;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

} // namespace fw
