/*
 * Fills the placeholders of an update endpoint URL. The version is percent-encoded first, and each
 * replacement pair is applied in turn to the whole URL.
 */
#include "framework/plugins/updater/endpoint.h"

#include <array>
#include <utility>

namespace fw::updater {
namespace {

// "1.0+beta" gives "1.0%2Bbeta"; a byte 0xC3 gives "%C3".
std::string percent_encode_version(std::string_view version) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(version.size());
  for (const char c : version) {
    const auto byte = static_cast<unsigned char>(c);
    // A "+" would otherwise be read as a space in a query string; other printable ASCII passes
    // unchanged.
    if (byte < 0x20 || byte >= 0x7f || c == '+') {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0f];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The next search starts after the inserted text, so a value containing its own placeholder is
  // not expanded again and the loop ends.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

} // namespace

std::string expand_endpoint(std::string_view endpoint, std::string_view current_version,
                            const Platform& platform) {
  const std::string version = percent_encode_version(current_version);
  const std::string bundle_type = platform.installer_kind.value_or("unknown");
  // Pairs run one after another over the result, so a placeholder that an earlier value inserts is
  // replaced by a later pair.
  const std::array<std::pair<std::string_view, std::string_view>, 8> replacements{{
      {"%7B%7Bcurrent_version%7D%7D", version},
      {"%7B%7Btarget%7D%7D", platform.os},
      {"%7B%7Barch%7D%7D", platform.arch},
      {"%7B%7Bbundle_type%7D%7D", bundle_type},
      {"{{current_version}}", version},
      {"{{target}}", platform.os},
      {"{{arch}}", platform.arch},
      {"{{bundle_type}}", bundle_type},
  }};
  std::string url(endpoint);
  for (const auto& [placeholder, value] : replacements) {
    replace_all(url, placeholder, value);
  }
  return url;
}

} // namespace fw::updater
