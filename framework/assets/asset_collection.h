#pragma once

#include "framework/core/error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fw::embed {

struct SourceFile {
  // "/relative/path" with '/' separators: the key the file is served under.
  std::string key;
  std::string bytes;
};

// Every regular file under `dir`, recursively, ordered by key. Files whose name begins with "."
// (.gitkeep, editor swap files) are left out.
[[nodiscard]] Result<std::vector<SourceFile>> collect_asset_files(const std::filesystem::path& dir);

// Reads a whole file as bytes.
[[nodiscard]] Result<std::string> read_file_bytes(const std::filesystem::path& file);

} // namespace fw::embed
