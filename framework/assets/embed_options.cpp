/*
 * Parses the fw_embed_assets command line as strict flag and value pairs, then checks that the
 * name of the generated function is a well-formed C++ qualified name before it is written into
 * source. is_qualified_name splits the name on "::" and hands each part to is_identifier.
 */
#include "framework/assets/embed_options.h"

#include <string_view>

namespace fw::embed {
namespace {

// Accepts only ASCII letters, digits and '_', with no leading digit. Empty is rejected, which is
// what turns down "a::::b" and a trailing "::".
bool is_identifier(std::string_view name) {
  if (name.empty() || (name.front() >= '0' && name.front() <= '9'))
    return false;
  for (const char c : name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && c != '_')
      return false;
  }
  return true;
}

// "a::b::f" or "f": every part an identifier, no empty parts.
bool is_qualified_name(std::string_view name) {
  // One leading "::" for the global scope is allowed: "::app::f" is checked as "app::f". A second
  // leading "::" would leave an empty first part, so the name fails.
  if (name.starts_with("::"))
    name.remove_prefix(2);
  // Trace of "app::context::f": "app" and "context" pass, then "f" has no separator (npos), so the
  // name is accepted. "app::" leaves an empty last part and is rejected.
  for (;;) {
    const auto separator = name.find("::");
    if (!is_identifier(name.substr(0, separator)))
      return false;
    if (separator == std::string_view::npos)
      return true;
    name.remove_prefix(separator + 2);
  }
}

} // namespace

Result<EmbedOptions> parse_embed_options(std::span<char* const> arguments) {
  EmbedOptions options;
  // Each flag takes the next argument as its value, even one that begins with "--". A repeated
  // --dir, --out or --function replaces the earlier value, while --hash adds to the list.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view flag = arguments[i];
    if (i + 1 >= arguments.size())
      return fail("missing value after " + std::string(flag));
    const std::string_view value = arguments[++i];
    if (flag == "--dir")
      options.dir = value;
    else if (flag == "--out")
      options.out = value;
    else if (flag == "--function")
      options.function = value;
    else if (flag == "--hash")
      options.hashed_scripts.emplace_back(value);
    else
      return fail("unknown option " + std::string(flag));
  }
  // The required flags are checked after the loop, so they may come in any order.
  if (options.dir.empty() || options.out.empty() || options.function.empty())
    return fail("--dir, --out and --function are required");
  if (!is_qualified_name(options.function))
    return fail("--function needs a C++ name such as app::embedded_assets, got " +
                options.function);
  return options;
}

} // namespace fw::embed
