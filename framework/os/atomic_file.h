#pragma once

// Replacing a file's whole content so that a crash, a full disk or a concurrent writer never
// leaves it empty or partly written: readers see the old content or the new, nothing between.
//
// Thread contract: safe from any thread; concurrent writers of the same path each replace the
// file whole, the last rename winning. Blocks for the disk flushes (fsync of the file and of its
// folder), which can take long on a busy or network file system.

#include "framework/os/file_error.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <string_view>

namespace fw::os {

// Temporary files of a writer that was killed before its rename ("." + name + ".tmp-PID-N-HEX")
// are removed by a later write of the same file once they are this old; a live writer renames
// its file within moments, so one this old has no writer left.
inline constexpr std::chrono::minutes kStaleTemporaryAge{10};

// Writes `bytes` to a new file in the folder of `path`, flushes it to the disk, renames it over
// `path` and flushes the folder. A new file gets the permissions an ordinary new file would
// (0666 less the umask). On any failure before the rename the old file is left untouched and the
// temporary file is removed. After a successful write, stale temporary files of `path` (see
// above) are removed; nothing else in the folder is touched.
[[nodiscard]] std::expected<void, FileError>
write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace fw::os
