/*
 * Gathers the regular files under a folder into memory, each read whole in binary mode and keyed
 * by its '/'-separated path relative to the folder. Listing stops at the first file that cannot be
 * read and at any error from the directory iterator. The result is sorted by key, so the order
 * does not depend on the order in which the directory lists its entries.
 */
#include "framework/assets/asset_collection.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fw::embed {

Result<std::string> read_file_bytes(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream)
    return fail("cannot open " + file.string());
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad())
    return fail("cannot read " + file.string());
  return bytes;
}

Result<std::vector<SourceFile>> collect_asset_files(const std::filesystem::path& dir) {
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error))
    return fail("not a folder: " + dir.string());

  std::vector<SourceFile> files;
  std::filesystem::recursive_directory_iterator entries(dir, error);
  for (; !error && entries != std::filesystem::recursive_directory_iterator();
       entries.increment(error)) {
    const auto& entry = *entries;
    // Only the file's own name is checked for a leading dot, so a file such as ".cache/x.js"
    // inside a dotted folder is still collected.
    if (!entry.is_regular_file(error) || entry.path().filename().string().starts_with('.'))
      continue;
    auto bytes = read_file_bytes(entry.path());
    if (!bytes)
      return std::unexpected(std::move(bytes.error()));
    // generic_string gives '/' separators on every platform, so dir/css/site.css becomes
    // "/css/site.css".
    files.push_back(
        SourceFile{"/" + std::filesystem::relative(entry.path(), dir, error).generic_string(),
                   std::move(*bytes)});
  }
  // An error from increment ends the loop above and is reported here.
  if (error)
    return fail("cannot list " + dir.string() + ": " + error.message());
  std::ranges::sort(files, {}, &SourceFile::key);
  return files;
}

} // namespace fw::embed
