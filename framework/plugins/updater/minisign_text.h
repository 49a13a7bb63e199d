#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::updater::detail {

// The lines of a minisign file: each ends in "\n" (a "\r" before it is dropped, as minisign
// itself does), the last one may lack it. Empty when the count differs from `expected_lines`
// or a line is empty.
[[nodiscard]] std::optional<std::vector<std::string_view>>
split_minisign_lines(std::string_view text, std::size_t expected_lines);

// A whole minisign file carried as base64 (configured keys, manifest signatures), decoded; empty
// when it is longer than kMaxMinisignTextBytes or not base64.
[[nodiscard]] std::optional<std::string> decode_minisign_file(std::string_view base64_file);

inline constexpr std::string_view kUntrustedCommentPrefix = "untrusted comment: ";
inline constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

} // namespace fw::updater::detail
