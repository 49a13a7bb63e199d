#pragma once

// Making a new, empty file only when nothing is at its path yet: the test and the reservation in
// one step, so two writers can never both believe a name is theirs.
//
// Thread contract: safe from any thread; of concurrent callers for one path, exactly one gets
// Created.

#include "framework/os/file_error.h"

#include <expected>
#include <filesystem>

namespace fw::os {

enum class ExclusiveCreation {
  Created, // the file is new and empty; the caller owns the name
  Taken,   // something (a file, a folder, a link, even a dangling one) is already at the path
};

// Creates an empty file at `path` (permissions 0666 less the umask) unless anything is there.
// Fails with FileErrorKind::Create when the folder refuses new files (missing, read-only, ...)
// and nothing is at the path either.
[[nodiscard]] std::expected<ExclusiveCreation, FileError>
create_file_exclusively(const std::filesystem::path& path);

} // namespace fw::os
