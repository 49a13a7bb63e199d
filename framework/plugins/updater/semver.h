#pragma once

#include "framework/plugins/updater/error.h"

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace fw::updater {

// Thread contract: pure functions on values; any thread.

// A semantic version (SemVer 2.0.0). Numeric pre-release identifiers are kept as their digits,
// so any length compares correctly without overflow.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release; // dot-separated identifiers, empty for a release
  std::vector<std::string> build;       // build metadata identifiers

  // Exact identity, build metadata included.
  bool operator==(const Version&) const = default;
};

// Strict SemVer 2.0.0 text: no leading "v", no leading zeros in numbers, no empty identifiers,
// numbers that fit 64 bits, at most kMaxVersionLength characters.
[[nodiscard]] std::expected<Version, Error> parse_version(std::string_view text);

// The canonical text; for any text parse_version accepts, this gives that text back.
[[nodiscard]] std::string to_string(const Version& version);

// SemVer precedence: build metadata is ignored, a pre-release ranks below its release, and
// pre-release identifiers compare numerically when numeric, by ASCII otherwise, numeric below
// alphanumeric, a shorter list below a longer one that starts with it.
[[nodiscard]] std::strong_ordering compare_precedence(const Version& a, const Version& b);

} // namespace fw::updater
