#pragma once

// The URL schemes the program answers to, from its "deep-link" plug-in configuration:
//   {"desktop": {"schemes": ["my-app"]}}
// Thread contract: pure functions, safe from any thread.

#include "framework/core/error.h"
#include "framework/core/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace fw::deep_link {

// Letters, digits, '+', '-' and '.', starting with a letter (the URL Standard's scheme syntax).
[[nodiscard]] bool is_valid_scheme(std::string_view scheme);

// The configured schemes in lower case. `plugin_config` is the plug-in's entry, null when the
// configuration has none; a missing, empty or malformed list is an error naming the key.
[[nodiscard]] Result<std::vector<std::string>> schemes_from_config(const Json* plugin_config);

// Lower-cases and checks schemes given in code.
[[nodiscard]] Result<std::vector<std::string>> normalize_schemes(std::vector<std::string> schemes);

} // namespace fw::deep_link
