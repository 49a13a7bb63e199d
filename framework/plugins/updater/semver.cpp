/*
 * Parses, prints and orders SemVer 2.0.0 versions. parse_version splits off build metadata at the
 * first '+', then the pre-release at the first '-' of what remains, then reads exactly three
 * numbers. split_identifiers and read_number enforce the character and leading-zero rules.
 * compare_precedence orders the core numbers as a tuple, then walks the pre-release lists with
 * compare_identifiers.
 */
#include "framework/plugins/updater/semver.h"

#include "framework/plugins/updater/limits.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

namespace fw::updater {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  return std::ranges::all_of(text, is_digit);
}

std::unexpected<Error> invalid(std::string_view text, std::string_view why) {
  // The text is quoted only when short, so a hostile one cannot flood a log.
  std::string description = "not a semantic version";
  if (text.size() <= 64) {
    description += " \"" + std::string(text) + "\"";
  }
  description += ": ";
  description += why;
  return std::unexpected(Error{ErrorKind::InvalidVersion, std::move(description)});
}

// A numeric identifier: digits, no leading zero unless it is "0".
bool is_numeric_identifier(std::string_view text) {
  return !text.empty() && all_digits(text) && (text.size() == 1 || text.front() != '0');
}

std::optional<std::uint64_t> read_number(std::string_view text) {
  if (!is_numeric_identifier(text)) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Rejects rather than wraps. For the last digit of 18446744073709551616 the bound (max - 6) /
    // 10 is 1844674407370955160, below the 1844674407370955161 already read, so the result is
    // empty; with a final 5 the bound equals the value and 2^64-1 is accepted.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

// Splits at dots; every identifier must be non-empty and of [0-9A-Za-z-].
std::optional<std::vector<std::string>> split_identifiers(std::string_view text) {
  std::vector<std::string> identifiers;
  while (true) {
    const auto dot = text.find('.');
    const std::string_view identifier = text.substr(0, dot);
    // Empty input, a leading or trailing dot and two dots in a row all give an empty identifier,
    // so "rc..1" and "rc." are refused.
    if (identifier.empty() || !std::ranges::all_of(identifier, is_identifier_char)) {
      return std::nullopt;
    }
    identifiers.emplace_back(identifier);
    if (dot == std::string_view::npos) {
      return identifiers;
    }
    text.remove_prefix(dot + 1);
  }
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  // Identifiers reaching here are non-empty, so all_digits means a number; the length rule below
  // relies on parse_version having refused leading zeros.
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // No leading zeros, so the longer number is the larger.
    if (a.size() != b.size()) {
      return a.size() <=> b.size();
    }
    return a <=> b;
  }
  // Exactly one side numeric: the numeric one ranks lower, so "9" is below "beta".
  if (a_numeric != b_numeric) {
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a <=> b;
}

} // namespace

std::expected<Version, Error> parse_version(std::string_view text) {
  if (text.size() > kMaxVersionLength) {
    return invalid(text, "longer than " + std::to_string(kMaxVersionLength) + " characters");
  }
  std::string_view rest = text;
  Version version;

  std::string_view build;
  // Build metadata is split off first, so a '-' inside it, as in "1.0.0+build-7", is not taken for
  // a pre-release; build identifiers get no leading-zero check.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    build = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    auto identifiers = split_identifiers(build);
    if (!identifiers) {
      return invalid(text, "malformed build metadata");
    }
    version.build = std::move(*identifiers);
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    auto identifiers = split_identifiers(rest.substr(dash + 1));
    if (!identifiers) {
      return invalid(text, "malformed pre-release");
    }
    for (const auto& identifier : *identifiers) {
      // Only all-digit identifiers must lack leading zeros: "0a" is alphanumeric and passes, "01"
      // is refused.
      if (all_digits(identifier) && !is_numeric_identifier(identifier)) {
        return invalid(text, "leading zero in a numeric pre-release identifier");
      }
    }
    version.pre_release = std::move(*identifiers);
    rest = rest.substr(0, dash);
  }

  std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) {
      return invalid(text, "needs exactly major.minor.patch");
    }
    const auto number = read_number(rest.substr(0, dot));
    if (!number) {
      return invalid(text, "major, minor and patch must be numbers without leading zeros that "
                           "fit 64 bits");
    }
    *parts[i] = *number;
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
  }
  return version;
}

std::string to_string(const Version& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  // The first identifier of each list takes the separator and later ones a dot; an empty list adds
  // nothing.
  const auto append = [&text](char separator, const std::vector<std::string>& identifiers) {
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
      text += i == 0 ? separator : '.';
      text += identifiers[i];
    }
  };
  append('-', version.pre_release);
  append('+', version.build);
  return text;
}

std::strong_ordering compare_precedence(const Version& a, const Version& b) {
  // Core numbers compare as a tuple with major first, so 2.0.0 outranks 1.99.99.
  if (const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
      order != 0) {
    return order;
  }
  // When either side is a release, comparing the two "is empty" flags decides: a release (true)
  // ranks above a pre-release (false), and two releases are equal.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // A release outranks any of its pre-releases.
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const auto order = compare_identifiers(a.pre_release[i], b.pre_release[i]); order != 0) {
      return order;
    }
  }
  // When all common identifiers are equal the longer list wins, so 1.0.0-alpha is below
  // 1.0.0-alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

} // namespace fw::updater
