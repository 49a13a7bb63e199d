/*
 * Parses each command-line argument as a URL and keeps the serialised form of those whose scheme
 * is in the list, in order and with duplicates kept.
 */
#include "framework/plugins/deep_link/scheme_filter.h"

#include "framework/url/url.h"

#include <algorithm>

namespace fw::deep_link {

std::optional<std::string> SchemeFilter::as_link(std::string_view argument) const {
  auto parsed = url::parse(argument);
  if (!parsed || std::ranges::find(schemes_, parsed->scheme()) == schemes_.end())
    return std::nullopt;
  // The returned text is the parser's serialisation, which can differ from the argument as typed.
  return parsed->href();
}

std::vector<std::string> SchemeFilter::pick_links(std::span<const std::string> arguments) const {
  std::vector<std::string> links;
  for (const auto& argument : arguments)
    if (auto link = as_link(argument))
      links.push_back(std::move(*link));
  return links;
}

} // namespace fw::deep_link
