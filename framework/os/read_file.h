#pragma once

// Reading a whole regular file.
// Thread contract: safe from any thread.

#include "framework/os/file_error.h"

#include <expected>
#include <filesystem>
#include <string>

namespace fw::os {

// The whole content of the regular file at `path` (a link to one is followed). A folder or any
// other kind of file is FileErrorKind::NotRegular, so a caller never blocks on a FIFO or reads a
// device. The file is read whole: a caller bounds its size by where it keeps the file.
[[nodiscard]] std::expected<std::string, FileError>
read_regular_file(const std::filesystem::path& path);

} // namespace fw::os
