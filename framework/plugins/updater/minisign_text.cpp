/*
 * Shared helpers for the key and signature readers. One decodes a base64-wrapped minisign file
 * under a length cap; the other splits its text into a fixed number of non-empty lines.
 */
#include "framework/plugins/updater/minisign_text.h"

#include "framework/crypto/base64.h"
#include "framework/plugins/updater/limits.h"

namespace fw::updater::detail {

std::optional<std::vector<std::string_view>> split_minisign_lines(std::string_view text,
                                                                  std::size_t expected_lines) {
  // The views point into `text`, so the caller must keep that buffer alive while using them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // For example, "a\nb\n\n" with two expected lines fails here, because "\n" remains after "b".
    if (lines.size() == expected_lines) {
      return std::nullopt; // something after the last line
    }
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (line.empty()) {
      return std::nullopt;
    }
    lines.push_back(line);
  }
  if (lines.size() != expected_lines) {
    return std::nullopt;
  }
  return lines;
}

std::optional<std::string> decode_minisign_file(std::string_view base64_file) {
  if (base64_file.size() > kMaxMinisignTextBytes) {
    return std::nullopt;
  }
  auto bytes = crypto::base64_decode(base64_file, crypto::Base64Form::Standard);
  if (!bytes)
    return std::nullopt;
  return std::move(*bytes);
}

} // namespace fw::updater::detail
