#pragma once

// Reading a whole small regular file, bounded in size and, where the caller cannot afford to
// wait on the file system (the main thread), in time.
// Thread contract: safe from any thread. `read_regular_file` blocks for the open and the reads;
// `read_regular_file_within` blocks at most its patience.

#include "framework/os/file_error.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace fw::os {

// The whole content of the regular file at `path` (a link to one is followed), when it holds at
// most `max_bytes`. The file is opened without waiting and looked at before anything is read: a
// folder, a FIFO, a device or another non-file is FileErrorKind::NotRegular, so a caller never
// blocks on a FIFO or reads a device; a larger file is FileErrorKind::TooLarge, found from its
// size first and again while reading (it may grow meanwhile), so no more than `max_bytes` + 1
// bytes are ever read.
[[nodiscard]] std::expected<std::string, FileError>
read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// The same read on a helper thread, waited for at most `patience`. A read that takes longer (a
// stalled network or FUSE file system) is FileErrorKind::TimedOut; it goes on in the background
// and its result is dropped. While a few such reads are still stalled, further calls answer
// TimedOut at once instead of starting more threads that would stall too.
[[nodiscard]] std::expected<std::string, FileError>
read_regular_file_within(const std::filesystem::path& path, std::size_t max_bytes,
                         std::chrono::milliseconds patience);

} // namespace fw::os
