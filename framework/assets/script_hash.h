#pragma once

#include "framework/core/error.h"

#include <string>
#include <string_view>

namespace fw::embed {

// The CSP hash source of a script: "'sha256-" + standard padded base64 of SHA-256(bytes) + "'".
[[nodiscard]] Result<std::string> csp_script_hash(std::string_view bytes);

} // namespace fw::embed
