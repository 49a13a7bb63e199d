#include "src/tray/tray_texts.h"

#include <vector>

namespace zanto {

namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr std::uint32_t kShownCountLimit = 99;

// The characters with Unicode's White_Space property; the list is closed by the standard.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

struct CodePoint {
  char32_t value;
  std::size_t offset; // of its first byte
};

// Reads UTF-8 as code points. Command arguments arrive as valid UTF-8 (the JSON reader checks
// it); a stray byte would still count as one character of its own rather than be lost.
std::vector<CodePoint> code_points(std::string_view text) {
  std::vector<CodePoint> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length > text.size())
      length = 1;
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        length = 1;
        value = lead;
        break;
      }
      value = (value << 6) | (next & 0x3F);
    }
    out.push_back({value, i});
    i += length;
  }
  return out;
}

} // namespace

std::string review_text(std::uint32_t count) {
  if (count == 0)
    return std::string(kNoPostsWaiting);
  if (count == 1)
    return "Review 1 post waiting\u2026";
  const std::string shown = count > kShownCountLimit ? "99+" : std::to_string(count);
  return "Review " + shown + " posts waiting\u2026";
}

std::string workspace_label(std::string_view workspace) {
  const auto points = code_points(workspace);
  std::size_t first = 0;
  std::size_t end = points.size();
  while (first < end && is_white_space(points[first].value))
    ++first;
  while (end > first && is_white_space(points[end - 1].value))
    --end;
  if (first == end)
    return std::string(kTrayProductName);
  const auto byte_at = [&](std::size_t index) {
    return index < points.size() ? points[index].offset : workspace.size();
  };
  if (end - first <= kWorkspaceLabelLimit)
    return std::string(workspace.substr(byte_at(first), byte_at(end) - byte_at(first)));
  const std::size_t kept_end = first + kWorkspaceLabelLimit - 1;
  return std::string(workspace.substr(byte_at(first), byte_at(kept_end) - byte_at(first))) +
         std::string(kEllipsis);
}

std::string tray_tooltip(std::uint32_t count) {
  if (count == 0)
    return std::string(kTrayProductName);
  return std::string(kTrayProductName) + " \u00B7 " + review_text(count);
}

} // namespace zanto
