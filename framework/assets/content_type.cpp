/*
 * Maps a file's extension, lowercased in ASCII, to a Content-Type by a linear scan of a fixed
 * table, falling back to application/octet-stream.
 */
#include "framework/assets/content_type.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace fw::embed {

std::string_view content_type_for(const std::filesystem::path& file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
  }};
  // extension() keeps the dot and only the last suffix: "app.min.JS" gives ".JS", then ".js", then
  // text/javascript. A name with no extension gives "" and falls through to the default.
  std::string extension = file.extension().string();
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  for (const auto& [suffix, type] : kTypes) {
    if (extension == suffix)
      return type;
  }
  return "application/octet-stream";
}

} // namespace fw::embed
