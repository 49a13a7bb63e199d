#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw::embed {

struct CompressedFile {
  std::string key;
  std::string_view content_type;
  std::vector<std::uint8_t> compressed;
};

// The C++ source that defines `function` (a qualified name) returning a fw::AssetSet over static
// arrays of the compressed files, with `script_hashes` in the given order.
[[nodiscard]] std::string generated_source(std::string_view function,
                                           const std::vector<CompressedFile>& files,
                                           const std::vector<std::string>& script_hashes);

} // namespace fw::embed
