#pragma once

// Unicode-property checks of UTS 46 processing: NFC, leading combining marks, CheckJoiners
// (RFC 5892 appendix A.1/A.2) and CheckBidi (RFC 5893 section 2). Backed by ICU.
// Thread contract: pure functions, safe from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace fw::url::detail {

// Writes the NFC form of `text` to `out`; false only when ICU cannot allocate.
[[nodiscard]] bool to_nfc(std::u32string_view text, std::u32string& out);

[[nodiscard]] bool is_nfc(std::u32string_view text);

[[nodiscard]] bool starts_with_combining_mark(std::u32string_view label);

[[nodiscard]] bool passes_check_joiners(std::u32string_view label);

// True when any label holds a right-to-left or Arabic-number character, which makes every label
// subject to the bidi rule.
[[nodiscard]] bool is_bidi_domain(const std::vector<std::u32string>& labels);

[[nodiscard]] bool passes_bidi_rule(std::u32string_view label);

} // namespace fw::url::detail
