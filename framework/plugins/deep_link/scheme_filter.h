#pragma once

// Picks out of a command line the arguments that are URLs of the program's own schemes.
// Thread contract: immutable after construction; safe from any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::deep_link {

class SchemeFilter {
public:
  // `schemes` in lower case, as normalize_schemes gives them.
  explicit SchemeFilter(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

  // The argument's URL serialisation when it parses (WHATWG URL Standard, no base) with one of
  // the schemes; the scheme comparison is case-insensitive since the parser lower-cases it.
  [[nodiscard]] std::optional<std::string> as_link(std::string_view argument) const;

  // Every argument that is such a URL, serialised, in command-line order.
  [[nodiscard]] std::vector<std::string> pick_links(std::span<const std::string> arguments) const;

private:
  std::vector<std::string> schemes_;
};

} // namespace fw::deep_link
