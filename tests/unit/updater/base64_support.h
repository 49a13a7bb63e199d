#pragma once

#include "framework/crypto/base64.h"

#include <string>
#include <string_view>

namespace fw::updater::testing {

// Standard base64 with padding, as minisign and the manifests use it.
inline std::string encode_base64(std::string_view bytes) {
  return crypto::base64_encode(bytes, crypto::Base64Form::Standard);
}

} // namespace fw::updater::testing
