#pragma once

// Builds the OS layer's file errors from errno; private to framework/os.

#include "framework/os/file_error.h"

#include <cerrno>
#include <cstring>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace fw::os {

// Call right after the failing call: it reads errno.
inline std::unexpected<FileError> file_failure(FileErrorKind kind, std::string_view what,
                                               const std::filesystem::path& path) {
  const int error = errno;
  return std::unexpected(
      FileError{kind, std::string(what) + " " + path.string() + ": " + std::strerror(error)});
}

} // namespace fw::os
