#pragma once

// The system's own words for an error number, as start-up lines and logs print them.
// Thread contract: safe from any thread.

#include <string>

namespace fw::os {

// "<description> (os error <code>)", e.g. "Resource temporarily unavailable (os error 11)".
[[nodiscard]] std::string system_error_text(int code);

} // namespace fw::os
