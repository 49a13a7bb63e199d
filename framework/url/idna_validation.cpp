/*
 * Answers the Unicode-property questions of label validation through ICU's C API. Text arrives as
 * UTF-32 and is converted to UTF-16 for ICU. NFC conversion and the NFC test share one ICU
 * normaliser instance. The joiner check combines canonical combining class with joining type, and
 * the bidi checks first test whether any label is right-to-left and then apply a per-label rule
 * based on ICU's bidi classes.
 */
#include "framework/url/idna_validation.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

namespace fw::url::detail {
namespace {

// Code points at or above U+10000 become surrogate pairs; the reserve is a lower bound of one unit
// per code point.
std::u16string to_utf16(std::u32string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char32_t cp : text) {
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(U16_LEAD(cp)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(cp)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// U16_NEXT advances i by one or two units, reading a surrogate pair as one code point.
std::u32string to_utf32(const std::u16string& text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    UChar32 cp = 0;
    U16_NEXT(text.data(), i, text.size(), cp);
    out.push_back(static_cast<char32_t>(cp));
  }
  return out;
}

// The instance belongs to ICU and is never freed; nullptr on ICU failure makes to_nfc and is_nfc
// return false.
const UNormalizer2* nfc() {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
  return U_SUCCESS(status) ? normalizer : nullptr;
}

UCharDirection direction(char32_t cp) {
  return u_charDirection(static_cast<UChar32>(cp));
}

int joining_type(char32_t cp) {
  return u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_JOINING_TYPE);
}

// Canonical combining class 9 is the Virama class.
bool is_virama(char32_t cp) {
  return u_getCombiningClass(static_cast<UChar32>(cp)) == 9;
}

} // namespace

bool to_nfc(std::u32string_view text, std::u32string& out) {
  const UNormalizer2* normalizer = nfc();
  if (normalizer == nullptr) {
    return false;
  }
  const std::u16string source = to_utf16(text);
  // The first guess is three units per input unit plus 16, e.g. 46 for 10. On
  // U_BUFFER_OVERFLOW_ERROR, ICU reports the needed length and the call is repeated with a buffer
  // of exactly that size.
  std::u16string result(source.size() * 3 + 16, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = unorm2_normalize(normalizer, source.data(), static_cast<int32_t>(source.size()),
                                    result.data(), static_cast<int32_t>(result.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    result.assign(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    length = unorm2_normalize(normalizer, source.data(), static_cast<int32_t>(source.size()),
                              result.data(), length, &status);
  }
  if (U_FAILURE(status)) {
    return false;
  }
  result.resize(static_cast<std::size_t>(length));
  out = to_utf32(result);
  return true;
}

bool is_nfc(std::u32string_view text) {
  const UNormalizer2* normalizer = nfc();
  if (normalizer == nullptr) {
    return false;
  }
  const std::u16string source = to_utf16(text);
  UErrorCode status = U_ZERO_ERROR;
  const UBool normalized =
      unorm2_isNormalized(normalizer, source.data(), static_cast<int32_t>(source.size()), &status);
  // An ICU failure counts as not normalised, so the caller rejects the label.
  return U_SUCCESS(status) && normalized;
}

bool starts_with_combining_mark(std::u32string_view label) {
  if (label.empty()) {
    return false;
  }
  const int8_t type = u_charType(static_cast<UChar32>(label.front()));
  // General categories Mn, Me and Mc.
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

bool passes_check_joiners(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char32_t cp = label[i];
    if (cp != 0x200C && cp != 0x200D) {
      continue;
    }
    // Either joiner directly after a virama passes; otherwise ZERO WIDTH JOINER fails outright.
    if (i > 0 && is_virama(label[i - 1])) {
      continue;
    }
    if (cp == 0x200D) {
      return false;
    }
    // ZERO WIDTH NON-JOINER between a left-joining and a right-joining letter, transparent
    // letters allowed on either side.
    std::size_t left = i;
    while (left > 0 && joining_type(label[left - 1]) == U_JT_TRANSPARENT) {
      --left;
    }
    // A non-joiner at the start of the label, or preceded only by transparent letters, fails.
    if (left == 0) {
      return false;
    }
    const int before = joining_type(label[left - 1]);
    if (before != U_JT_LEFT_JOINING && before != U_JT_DUAL_JOINING) {
      return false;
    }
    std::size_t right = i + 1;
    while (right < label.size() && joining_type(label[right]) == U_JT_TRANSPARENT) {
      ++right;
    }
    // Likewise, a non-joiner with only transparent letters after it fails.
    if (right == label.size()) {
      return false;
    }
    const int after = joining_type(label[right]);
    if (after != U_JT_RIGHT_JOINING && after != U_JT_DUAL_JOINING) {
      return false;
    }
  }
  return true;
}

bool is_bidi_domain(const std::vector<std::u32string>& labels) {
  for (const std::u32string& label : labels) {
    for (const char32_t cp : label) {
      const UCharDirection d = direction(cp);
      if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER) {
        return true;
      }
    }
  }
  return false;
}

// The first character picks the rule: R or AL selects the right-to-left rule and L the
// left-to-right one. Any other first character fails, so in a bidi domain a label such as "1abc",
// whose first character is EN, is rejected. An empty label passes.
bool passes_bidi_rule(std::u32string_view label) {
  if (label.empty()) {
    return true;
  }
  const UCharDirection first = direction(label.front());
  // Trailing non-spacing marks do not count for the "ends with" rules.
  std::size_t end = label.size();
  while (end > 0 && direction(label[end - 1]) == U_DIR_NON_SPACING_MARK) {
    --end;
  }
  if (first == U_RIGHT_TO_LEFT || first == U_RIGHT_TO_LEFT_ARABIC) {
    bool has_european_number = false;
    bool has_arabic_number = false;
    // Right-to-left labels may hold R, AL, AN, EN, ES, CS, ET, ON, BN and NSM, but not both EN and
    // AN, and must end in R, AL, EN or AN.
    for (const char32_t cp : label) {
      switch (direction(cp)) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
      case U_EUROPEAN_NUMBER_SEPARATOR:
      case U_COMMON_NUMBER_SEPARATOR:
      case U_EUROPEAN_NUMBER_TERMINATOR:
      case U_OTHER_NEUTRAL:
      case U_BOUNDARY_NEUTRAL:
      case U_DIR_NON_SPACING_MARK:
        break;
      case U_EUROPEAN_NUMBER:
        has_european_number = true;
        break;
      case U_ARABIC_NUMBER:
        has_arabic_number = true;
        break;
      default:
        return false;
      }
    }
    if (has_european_number && has_arabic_number) {
      return false;
    }
    if (end == 0) {
      return false;
    }
    const UCharDirection last = direction(label[end - 1]);
    return last == U_RIGHT_TO_LEFT || last == U_RIGHT_TO_LEFT_ARABIC || last == U_EUROPEAN_NUMBER ||
           last == U_ARABIC_NUMBER;
  }
  if (first == U_LEFT_TO_RIGHT) {
    // Left-to-right labels may hold only L, EN, ES, CS, ET, ON, BN and NSM, and must end in L or
    // EN.
    for (const char32_t cp : label) {
      switch (direction(cp)) {
      case U_LEFT_TO_RIGHT:
      case U_EUROPEAN_NUMBER:
      case U_EUROPEAN_NUMBER_SEPARATOR:
      case U_COMMON_NUMBER_SEPARATOR:
      case U_EUROPEAN_NUMBER_TERMINATOR:
      case U_OTHER_NEUTRAL:
      case U_BOUNDARY_NEUTRAL:
      case U_DIR_NON_SPACING_MARK:
        break;
      default:
        return false;
      }
    }
    if (end == 0) {
      return false;
    }
    const UCharDirection last = direction(label[end - 1]);
    return last == U_LEFT_TO_RIGHT || last == U_EUROPEAN_NUMBER;
  }
  return false;
}

} // namespace fw::url::detail
