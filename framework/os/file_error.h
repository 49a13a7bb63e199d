#pragma once

// Why a file operation of the OS layer failed.
// Thread contract: a plain value.

#include <string>

namespace fw::os {

enum class FileErrorKind {
  Open,       // the file cannot be opened (missing, not permitted)
  NotRegular, // the path names a folder, a device or another non-file
  Read,       // reading failed part-way
  TooLarge,   // the file holds more than the reader accepts
  TimedOut,   // the file system did not answer in time
  Create,     // no new file could be made (missing or unwritable folder)
  Write,      // writing or flushing failed (a full disk, a file size limit)
  Replace,    // the new file could not take the old one's place (the target is a folder)
  SyncFolder, // the new file is in place, but its folder entry may not survive a crash
};

struct FileError {
  FileErrorKind kind;
  std::string message; // names the path and the system's reason; for logs, not for users
};

} // namespace fw::os
