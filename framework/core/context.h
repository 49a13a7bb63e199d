/*
 * Plain data fixed at build time: package metadata with a semantic version, the app configuration
 * (identity, CSP string, per-plug-in JSON settings), embedded assets, an optional window icon, and
 * the permission manifests with their resolved tables, gathered in Context for the builder.
 */
#pragma once

#include "framework/core/acl.h"
#include "framework/core/assets.h"
#include "framework/core/json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fw {

struct SemVer {
  unsigned major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build;
  bool operator==(const SemVer&) const = default;
};

// The usual text: "major.minor.patch", then "-pre_release" and "+build" when present.
inline std::string to_string(const SemVer& version) {
  // Example: {1, 2, 3, "beta", "x"} gives "1.2.3-beta+x"; an empty pre-release or build is left
  // out along with its separator.
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  if (!version.pre_release.empty())
    text += "-" + version.pre_release;
  if (!version.build.empty())
    text += "+" + version.build;
  return text;
}

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

struct RgbaImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string content_security_policy;
  // Plug-in name -> its configuration.
  std::map<std::string, Json> plugins;

  // The pointer refers into `plugins` and stays valid only while that entry lives; null when the
  // plug-in has no configuration. The std::string copy is needed because this map's comparator is
  // not transparent.
  const Json* plugin(std::string_view name) const {
    auto it = plugins.find(std::string(name));
    return it == plugins.end() ? nullptr : &it->second;
  }
};

// Everything the program fixes at build time and hands to the builder.
struct Context {
  AppConfig config;
  AssetSet assets;
  PackageInfo package;
  std::optional<RgbaImage> default_window_icon;
  acl::Manifests manifests;
  acl::ResolvedTables permissions;
};

} // namespace fw
