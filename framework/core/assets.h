#pragma once

#include "framework/core/platform.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

struct EmbeddedAsset {
  std::string_view content_type;
  // Brotli-compressed bytes (RFC 7932).
  std::span<const std::uint8_t> compressed;
};

// The embedded front-end files, keyed by "/path", and the CSP hash sources of the scripts
// ("'sha256-…'"), generated at build time by fw_embed_assets.
struct AssetSet {
  std::map<std::string, EmbeddedAsset, std::less<>> files;
  std::vector<std::string> script_hashes;
};

// Extends the "script-src" directive of `policy` with `hashes` (adding the directive when the
// policy has none); other directives are kept as they are.
std::string policy_with_script_hashes(std::string_view policy,
                                      const std::vector<std::string>& hashes);

// Answers a request for `path` ("/index.html"; "/" means "/index.html"): decompressed body,
// content type, and for ".html" files a "Content-Security-Policy" header built from `policy`
// and the set's script hashes. Unknown paths answer 404.
AssetResponse serve_asset(const AssetSet& assets, std::string_view path, std::string_view policy);

} // namespace fw
