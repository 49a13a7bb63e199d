#include "framework/url/idna_mapping.h"

#include "framework/url/idna_validation.h"
#include "framework/url/utf8.h"

#include <cstdint>
#include <idn2.h>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

// libidn2 has no public call for "map this code point", so each non-ASCII code point is mapped by
// running idn2_lookup_u8 on "0<cp>0" with transitional TR46 processing (the one mode in which
// libidn2 skips its IDNA2008-only code point tests, which UTS 46 does not have) and reading the
// A-labels back with idn2_to_unicode_8z8z. The "0" guards keep libidn2's own per-label checks
// (hyphens at the ends, a leading combining mark) from rejecting a mapping that is fine inside a
// real label. The four deviation characters are answered here, before libidn2, because
// non-transitional processing keeps them while transitional maps them away.
namespace fw::url::detail {
namespace {

struct IdnFree {
  void operator()(void* p) const { idn2_free(p); }
};
using IdnString = std::unique_ptr<char, IdnFree>;

bool is_deviation(char32_t cp) {
  return cp == 0x00DF || cp == 0x03C2 || cp == 0x200C || cp == 0x200D;
}

// Entries of the current IDNA mapping table that libidn2 2.3's older table has differently
// (it still carries IDNA2003-era exceptions). An empty mapping means "ignored".
std::optional<std::u32string> newer_table_entry(char32_t cp) {
  switch (cp) {
  case 0x04C0: // CYRILLIC LETTER PALOCHKA
    return std::u32string{U'\u04CF'};
  case 0x1E9E: // LATIN CAPITAL LETTER SHARP S
    return std::u32string{U'\u00DF'};
  case 0x2183: // ROMAN NUMERAL REVERSED ONE HUNDRED
    return std::u32string{U'\u2184'};
  case 0x180E: // MONGOLIAN VOWEL SEPARATOR
    return std::u32string{};
  default:
    break;
  }
  switch (cp) {
  // CJK compatibility ideographs whose decomposition was corrected after IDNA2003; the table
  // now maps them to that (NFC) decomposition.
  case 0x2F868:
  case 0x2F874:
  case 0x2F91F:
  case 0x2F95F:
  case 0x2F9BF: {
    std::u32string decomposed;
    if (to_nfc(std::u32string(1, cp), decomposed)) {
      return decomposed;
    }
    return std::nullopt;
  }
  default:
    break;
  }
  if (cp >= 0x10A0 && cp <= 0x10C5) { // Georgian capitals map to Nuskhuri
    return std::u32string{static_cast<char32_t>(cp - 0x10A0 + 0x2D00)};
  }
  if (cp >= 0x206A && cp <= 0x206F) { // deprecated format characters
    return std::u32string{};
  }
  return std::nullopt;
}

// std::nullopt means disallowed.
std::optional<std::u32string> map_with_libidn2(char32_t cp, AsciiRules rules) {
  std::string probe = "0";
  utf8::append(probe, cp);
  probe.push_back('0');
  int flags = IDN2_TRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP;
  if (rules == AsciiRules::Std3) {
    flags |= IDN2_USE_STD3_ASCII_RULES;
  }
  std::uint8_t* looked_up = nullptr;
  if (idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(probe.c_str()), &looked_up, flags) !=
      IDN2_OK) {
    return std::nullopt;
  }
  const IdnString ascii(reinterpret_cast<char*>(looked_up));
  char* unicode_raw = nullptr;
  if (idn2_to_unicode_8z8z(ascii.get(), &unicode_raw, 0) != IDN2_OK) {
    return std::nullopt;
  }
  const IdnString unicode(unicode_raw);
  std::u32string mapped = utf8::decode(unicode.get());
  if (mapped.size() < 2 || mapped.front() != U'0' || mapped.back() != U'0') {
    return std::nullopt;
  }
  return mapped.substr(1, mapped.size() - 2);
}

class MappingCache {
public:
  std::optional<std::u32string> get(char32_t cp, AsciiRules rules) {
    const std::uint64_t key =
        (static_cast<std::uint64_t>(cp) << 1) | (rules == AsciiRules::Std3 ? 1 : 0);
    {
      const std::lock_guard lock(mutex_);
      if (const auto it = entries_.find(key); it != entries_.end()) {
        return it->second;
      }
    }
    std::optional<std::u32string> mapped = map_with_libidn2(cp, rules);
    const std::lock_guard lock(mutex_);
    if (entries_.size() >= kMaxEntries) {
      // Hostile input can name every code point; start over rather than grow without bound.
      entries_.clear();
    }
    entries_.emplace(key, mapped);
    return mapped;
  }

private:
  static constexpr std::size_t kMaxEntries = 1 << 16;
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::optional<std::u32string>> entries_;
};

MappingCache& cache() {
  static MappingCache instance;
  return instance;
}

bool is_std3_valid_ascii(char32_t cp) {
  return (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') || cp == '-' || cp == '.';
}

} // namespace

bool map_code_point(char32_t cp, AsciiRules rules, std::u32string& out) {
  if (cp < 0x80) {
    if (cp >= 'A' && cp <= 'Z') {
      out.push_back(cp + ('a' - 'A'));
      return true;
    }
    if (rules == AsciiRules::Std3 && !is_std3_valid_ascii(cp)) {
      return false;
    }
    out.push_back(cp);
    return true;
  }
  if (is_deviation(cp)) {
    out.push_back(cp);
    return true;
  }
  if (std::optional<std::u32string> entry = newer_table_entry(cp)) {
    out += *entry;
    return true;
  }
  const std::optional<std::u32string> mapped = cache().get(cp, rules);
  if (!mapped) {
    return false;
  }
  out += *mapped;
  return true;
}

bool is_valid_code_point(char32_t cp, AsciiRules rules) {
  std::u32string mapped;
  return map_code_point(cp, rules, mapped) && mapped.size() == 1 && mapped[0] == cp;
}

} // namespace fw::url::detail
