#include "framework/core/assets.h"

#include "framework/core/brotli_decode.h"

#include <algorithm>
#include <cctype>

namespace fw {
namespace {

constexpr std::string_view kScriptSrc = "script-src";
constexpr std::string_view kHtmlSuffix = ".html";
constexpr std::string_view kWhitespace = " \t\n\f\r";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(kWhitespace);
  return text.substr(first, last - first + 1);
}

// CSP directive names are ASCII case-insensitive.
bool names_directive(std::string_view directive, std::string_view name) {
  const std::string_view first_token = directive.substr(0, directive.find_first_of(kWhitespace));
  return std::ranges::equal(first_token, name, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

} // namespace

std::string policy_with_script_hashes(std::string_view policy,
                                      const std::vector<std::string>& hashes) {
  std::vector<std::string> directives;
  for (std::size_t start = 0; start <= policy.size();) {
    const auto end = std::min(policy.find(';', start), policy.size());
    if (const auto directive = trim(policy.substr(start, end - start)); !directive.empty())
      directives.emplace_back(directive);
    start = end + 1;
  }

  std::string sources;
  for (const auto& hash : hashes) {
    sources += ' ';
    sources += hash;
  }
  if (!sources.empty()) {
    // Browsers obey the first "script-src" only, so that is the one to extend.
    const auto script_src = std::ranges::find_if(directives, [](const std::string& directive) {
      return names_directive(directive, kScriptSrc);
    });
    if (script_src != directives.end())
      *script_src += sources;
    else
      // Only the hashes: the new directive replaces the default-src fallback for scripts, so a
      // policy that wants 'self' scripts as well names "script-src" itself.
      directives.push_back(std::string(kScriptSrc) + sources);
  }

  std::string joined;
  for (const auto& directive : directives) {
    if (!joined.empty())
      joined += "; ";
    joined += directive;
  }
  return joined;
}

AssetResponse serve_asset(const AssetSet& assets, std::string_view path, std::string_view policy) {
  path = path.substr(0, path.find_first_of("?#"));
  if (path == "/")
    path = "/index.html";

  AssetResponse response;
  const auto entry = assets.files.find(path);
  if (entry == assets.files.end()) {
    response.status = 404;
    return response;
  }
  auto body = brotli_decompress(entry->second.compressed);
  if (!body) {
    // The table is compiled in, so this is a build fault rather than a missing file.
    response.status = 500;
    return response;
  }
  response.status = 200;
  response.content_type = entry->second.content_type;
  response.body = std::move(*body);
  if (path.ends_with(kHtmlSuffix))
    response.headers.emplace_back("Content-Security-Policy",
                                  policy_with_script_hashes(policy, assets.script_hashes));
  return response;
}

} // namespace fw
