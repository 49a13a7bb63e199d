#pragma once

// The UTS 46 mapping step (non-transitional), backed by libidn2's IDNA mapping table.
// Thread contract: safe from any thread; results are cached process-wide behind a mutex.

#include <string>

namespace fw::url::detail {

// UseSTD3ASCIIRules off (what URLs use) or on (the strict mode of domain to ASCII).
enum class AsciiRules { Lenient, Std3 };

// Appends the mapping of `cp` to `out`. Returns false when `cp` is disallowed.
[[nodiscard]] bool map_code_point(char32_t cp, AsciiRules rules, std::u32string& out);

// True when `cp` may stay in a label as it is (status valid or deviation).
[[nodiscard]] bool is_valid_code_point(char32_t cp, AsciiRules rules);

} // namespace fw::url::detail
