/*
 * Converts a UTF-8 domain to its ASCII form and classifies host bytes. In lenient mode,
 * domain_to_ascii only lower-cases pure ASCII input. Otherwise to_ascii_full decodes to code
 * points, maps each one, normalises to NFC and splits on dots. It then decodes "xn--" labels,
 * validates every label (adding the bidi rule when any label is right-to-left) and re-encodes
 * non-ASCII labels with punycode. The result is then screened for forbidden domain code points
 * and, in strict mode, for DNS lengths. Both code point tests read one compile-time table of bit
 * flags.
 */
#include "framework/url/idna.h"

#include "framework/url/idna_mapping.h"
#include "framework/url/idna_validation.h"
#include "framework/url/punycode.h"
#include "framework/url/utf8.h"

#include <array>
#include <cstdint>
#include <vector>

namespace fw::url {
namespace {

using detail::AsciiRules;

bool is_ascii(std::u32string_view text) {
  for (const char32_t cp : text) {
    if (cp >= 0x80) {
      return false;
    }
  }
  return true;
}

bool starts_with_xn(std::u32string_view label) {
  return label.size() >= 4 && label[0] == U'x' && label[1] == U'n' && label[2] == U'-' &&
         label[3] == U'-';
}

// One label after splitting; from_punycode marks text obtained by decoding an "xn--" label, which
// gets the extra checks in label_is_valid.
struct Label {
  std::u32string unicode;
  bool from_punycode = false;
};

// The validity criteria of UTS 46 section 4.1 that do not depend on the whole domain.
bool label_is_valid(const Label& label, DomainStrictness strictness, AsciiRules rules) {
  const std::u32string_view text = label.unicode;
  // Strict mode rejects "--" in the third and fourth positions and a hyphen at either end; lenient
  // mode only rejects a decoded label that again starts with "xn--".
  if (strictness == DomainStrictness::Strict) {
    if (text.size() >= 4 && text[2] == U'-' && text[3] == U'-') {
      return false;
    }
    if (!text.empty() && (text.front() == U'-' || text.back() == U'-')) {
      return false;
    }
  } else if (starts_with_xn(text)) {
    return false;
  }
  if (detail::starts_with_combining_mark(text)) {
    return false;
  }
  if (label.from_punycode) {
    // Mapped labels are normalised and made of valid code points by construction; decoded ones
    // have to be checked.
    if (!detail::is_nfc(text)) {
      return false;
    }
    for (const char32_t cp : text) {
      // A dot can only come from decoding here, since splitting already removed every dot from the
      // mapped text.
      if (cp == U'.' || !detail::is_valid_code_point(cp, rules)) {
        return false;
      }
    }
  }
  return detail::passes_check_joiners(text);
}

std::optional<std::string> to_ascii_full(std::string_view domain, DomainStrictness strictness) {
  const AsciiRules rules =
      strictness == DomainStrictness::Strict ? AsciiRules::Std3 : AsciiRules::Lenient;
  const std::u32string input = utf8::decode(domain);

  std::u32string mapped;
  mapped.reserve(input.size());
  for (const char32_t cp : input) {
    // One disallowed code point fails the whole domain.
    if (!detail::map_code_point(cp, rules, mapped)) {
      return std::nullopt;
    }
  }
  std::u32string normalized;
  if (!detail::to_nfc(mapped, normalized)) {
    return std::nullopt;
  }

  std::vector<Label> labels;
  std::size_t start = 0;
  // Splitting keeps empty labels: "a..b" gives three labels, and a trailing dot gives an empty
  // last label, so "a." comes out as "a.".
  while (true) {
    const std::size_t dot = normalized.find(U'.', start);
    std::u32string text =
        normalized.substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
    Label label;
    // An "xn--" label must be ASCII and must decode, without its prefix, to a non-empty label
    // holding at least one non-ASCII code point.
    if (starts_with_xn(text)) {
      if (!is_ascii(text)) {
        return std::nullopt;
      }
      std::string encoded;
      encoded.reserve(text.size() - 4);
      for (std::size_t k = 4; k < text.size(); ++k) {
        encoded.push_back(static_cast<char>(text[k]));
      }
      std::optional<std::u32string> decoded = detail::punycode_decode(encoded);
      if (!decoded || decoded->empty() || is_ascii(*decoded)) {
        return std::nullopt;
      }
      label.unicode = std::move(*decoded);
      label.from_punycode = true;
    } else {
      label.unicode = std::move(text);
    }
    labels.push_back(std::move(label));
    if (dot == std::u32string::npos) {
      break;
    }
    start = dot + 1;
  }

  std::vector<std::u32string> unicode_labels;
  unicode_labels.reserve(labels.size());
  for (const Label& label : labels) {
    unicode_labels.push_back(label.unicode);
  }
  // Computed over all labels before any is validated, because one right-to-left label makes the
  // bidi rule apply to every label.
  const bool bidi = detail::is_bidi_domain(unicode_labels);

  std::string result;
  result.reserve(domain.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Label& label = labels[i];
    if (!label_is_valid(label, strictness, rules)) {
      return std::nullopt;
    }
    if (bidi && !detail::passes_bidi_rule(label.unicode)) {
      return std::nullopt;
    }
    if (i > 0) {
      result.push_back('.');
    }
    // ASCII labels are copied byte for byte; the others are punycode-encoded behind "xn--", so a
    // decoded label is encoded again rather than copied from the input.
    if (is_ascii(label.unicode)) {
      for (const char32_t cp : label.unicode) {
        result.push_back(static_cast<char>(cp));
      }
    } else {
      std::optional<std::string> encoded = detail::punycode_encode(label.unicode);
      if (!encoded) {
        return std::nullopt;
      }
      result += "xn--";
      result += *encoded;
    }
  }
  return result;
}

// Ignores one trailing dot, then requires 1 to 253 bytes in all and 1 to 63 per label; "a..b"
// fails on its empty middle label.
bool passes_dns_length(std::string_view ascii) {
  std::string_view name = ascii;
  if (!name.empty() && name.back() == '.') {
    name.remove_suffix(1);
  }
  if (name.empty() || name.size() > 253) {
    return false;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = name.find('.', start);
    const std::size_t length = (dot == std::string_view::npos ? name.size() : dot) - start;
    if (length == 0 || length > 63) {
      return false;
    }
    if (dot == std::string_view::npos) {
      return true;
    }
    start = dot + 1;
  }
}

} // namespace

namespace {

// Bit flags per byte: a byte can be in both sets or in the domain set only.
enum : std::uint8_t { kForbiddenHost = 1, kForbiddenDomain = 2 };

constexpr std::array<std::uint8_t, 256> build_forbidden_table() {
  std::array<std::uint8_t, 256> table{};
  // The explicit length makes the leading NUL part of the set; these bytes get both flags.
  for (const char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) {
    table[static_cast<unsigned char>(c)] = kForbiddenHost | kForbiddenDomain;
  }
  // C0 controls, "%" and DEL are added to the domain set only.
  for (int c = 0; c <= 0x1F; ++c) {
    table[c] |= kForbiddenDomain;
  }
  table['%'] |= kForbiddenDomain;
  table[0x7F] |= kForbiddenDomain;
  return table;
}

constexpr std::array<std::uint8_t, 256> kForbidden = build_forbidden_table();

} // namespace

bool is_forbidden_host_code_point(unsigned char c) {
  return (kForbidden[c] & kForbiddenHost) != 0;
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return (kForbidden[c] & kForbiddenDomain) != 0;
}

std::optional<std::string> domain_to_ascii(std::string_view domain, DomainStrictness strictness) {
  bool ascii = true;
  for (const char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  // Strict ASCII input still takes the full path so that the hyphen, STD3 and length rules apply.
  if (ascii && strictness == DomainStrictness::Lenient) {
    // ASCII domains are only lower-cased: labels such as "xn--a" that do not decode stay as they
    // are, which is what the web-platform-tests expect of URL hosts.
    std::string lowered(domain.size(), '\0');
    for (std::size_t i = 0; i < domain.size(); ++i) {
      const char c = domain[i];
      if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
        return std::nullopt;
      }
      lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    // Empty input is refused here just as an empty result is refused after full conversion.
    if (lowered.empty()) {
      return std::nullopt;
    }
    return lowered;
  }
  // Ill-formed UTF-8 is replaced first, so to_ascii_full always reads well-formed input.
  std::optional<std::string> result =
      utf8::is_valid(domain) ? to_ascii_full(domain, strictness)
                             : to_ascii_full(utf8::replace_invalid(domain), strictness);
  if (!result || result->empty()) {
    return std::nullopt;
  }
  // The check runs on the converted result because that, not the input, becomes the host text.
  for (const char c : *result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::nullopt;
    }
  }
  if (strictness == DomainStrictness::Strict && !passes_dns_length(*result)) {
    return std::nullopt;
  }
  return result;
}

} // namespace fw::url
