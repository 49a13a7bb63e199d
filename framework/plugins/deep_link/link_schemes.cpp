/*
 * Checks URL schemes and lower-cases them, whether they come from code or from the plug-in's JSON
 * configuration. schemes_from_config walks down to desktop.schemes and passes the strings on to
 * normalize_schemes. Error messages name the configuration key either way.
 */
#include "framework/plugins/deep_link/link_schemes.h"

#include <algorithm>

namespace fw::deep_link {
namespace {

// These hand-written ASCII checks avoid the locale dependence of <cctype> and its undefined
// behaviour on negative char values.
bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

constexpr const char* kSchemesKey = "plugins.deep-link.desktop.schemes";

} // namespace

bool is_valid_scheme(std::string_view scheme) {
  // For example, "my-app" passes, "1app" fails on its first character and "my_app" fails on the
  // underscore.
  if (scheme.empty() || !is_ascii_alpha(scheme.front()))
    return false;
  return std::ranges::all_of(scheme, [](char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
  });
}

Result<std::vector<std::string>> normalize_schemes(std::vector<std::string> schemes) {
  if (schemes.empty())
    return fail(std::string("deep-link: no schemes configured (") + kSchemesKey + ")");
  for (auto& scheme : schemes) {
    if (!is_valid_scheme(scheme))
      return fail("deep-link: \"" + scheme + "\" is not a URL scheme");
    // Only A to Z change, so lowering byte by byte is enough once the scheme is valid. For
    // example, "My-App" becomes "my-app".
    std::ranges::transform(scheme, scheme.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
  }
  return schemes;
}

Result<std::vector<std::string>> schemes_from_config(const Json* plugin_config) {
  const Json* list = nullptr;
  // A missing or null entry, a non-object entry or desktop value, or a missing schemes key all
  // leave list null and end in the "no schemes configured" error.
  if (plugin_config && plugin_config->is_object()) {
    auto desktop = plugin_config->find("desktop");
    if (desktop != plugin_config->end() && desktop->is_object()) {
      auto schemes = desktop->find("schemes");
      if (schemes != desktop->end())
        list = &*schemes;
    }
  }
  if (!list)
    return fail(std::string("deep-link: no schemes configured (") + kSchemesKey + ")");
  if (!list->is_array())
    return fail(std::string("deep-link: ") + kSchemesKey + " must be a list of strings");

  std::vector<std::string> schemes;
  for (const auto& entry : *list) {
    if (!entry.is_string())
      return fail(std::string("deep-link: ") + kSchemesKey + " must be a list of strings");
    schemes.push_back(entry.get<std::string>());
  }
  return normalize_schemes(std::move(schemes));
}

} // namespace fw::deep_link
