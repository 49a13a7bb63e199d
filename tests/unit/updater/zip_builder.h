#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace fw::updater::testing {

// One entry of a test zip. A link's content is its target.
struct ZipItem {
  enum class Kind { File, Folder, Link, Fifo };
  std::string name{};
  std::string content{};
  Kind kind = Kind::File;
  unsigned mode = 0644;
  // Without Unix attributes, as archivers on other systems write them.
  bool unix_attributes = true;
};

// A zip archive of `items` in that order, written with libzip through a file in `folder`.
[[nodiscard]] std::expected<std::string, std::string>
make_zip(const std::filesystem::path& folder, const std::vector<ZipItem>& items);

// The package of one program version: bin/zanto-desktop (executable) holding `program` and
// lib/data.txt holding `data`.
[[nodiscard]] std::vector<ZipItem> program_package(const std::string& program,
                                                   const std::string& data);

} // namespace fw::updater::testing
