#pragma once

// A regular file created where nothing was (never through a link), written in pieces, then given
// its permission bits and closed. For writers that stream content they check as they go.
//
// Thread contract: one NewFile belongs to one thread at a time; blocking file I/O.

#include "framework/os/unique_fd.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace fw::os {

class NewFile {
public:
  // Fails, with the reason, when anything is already at `path` or the folder refuses the file.
  [[nodiscard]] static std::expected<NewFile, std::string> create(const std::filesystem::path& path);

  [[nodiscard]] std::expected<void, std::string> write(std::string_view bytes);
  // Sets the permission bits (e.g. 0755) and closes the file, reporting a failed close.
  [[nodiscard]] std::expected<void, std::string> finish(unsigned mode);

private:
  NewFile(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::filesystem::path path_;
};

} // namespace fw::os
