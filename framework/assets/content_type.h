#pragma once

#include <filesystem>
#include <string_view>

namespace fw::embed {

// The Content-Type an embedded file is served with, chosen by its extension (case-insensitive).
[[nodiscard]] std::string_view content_type_for(const std::filesystem::path& file);

} // namespace fw::embed
