#include "framework/plugins/updater/base64.h"

#include "framework/plugins/updater/sodium_init.h"

#include <sodium.h>

namespace fw::updater {

std::optional<std::string> decode_base64(std::string_view text) {
  if (!ensure_sodium()) {
    return std::nullopt;
  }
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // No characters to ignore and no end pointer: the whole text must be base64.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

} // namespace fw::updater
