/*
 * Turns a release manifest body into a Manifest and picks one platform's package from it.
 * read_manifest bounds the size, parses with the strict JSON reader and reads the version. It then
 * fills `packages` in one of two ways: from the "platforms" object through read_platforms and
 * read_entry, or from flat keys through read_entry alone. find_package reads that variant later:
 * the flat form answers at once, and the map form is searched in the caller's key order. Failures
 * come back as Error values.
 */
#include "framework/plugins/updater/manifest.h"

#include "framework/plugins/updater/limits.h"
#include "framework/strict_json/strict_json.h"

namespace fw::updater {
namespace {

std::unexpected<Error> invalid(std::string why) {
  return std::unexpected(Error{ErrorKind::InvalidManifest, "invalid manifest: " + std::move(why)});
}

// Returns null when `key` is absent, so callers can tell a missing member from one of the wrong
// type and report each differently.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::expected<PackageEntry, Error> read_entry(const nlohmann::json& object,
                                              const std::string& where) {
  const nlohmann::json* url = member(object, "url");
  const nlohmann::json* signature = member(object, "signature");
  if (url == nullptr || signature == nullptr) {
    return invalid(where + " needs both \"url\" and \"signature\"");
  }
  if (!url->is_string() || !signature->is_string()) {
    return invalid(where + ": \"url\" and \"signature\" must be texts");
  }
  return PackageEntry{url->get<std::string>(), signature->get<std::string>()};
}

std::expected<std::map<std::string, PackageEntry>, Error>
read_platforms(const nlohmann::json& platforms) {
  if (!platforms.is_object()) {
    return invalid("\"platforms\" must be an object");
  }
  std::map<std::string, PackageEntry> entries;
  for (const auto& [key, value] : platforms.items()) {
    // The key is cut to 64 characters only in the message, so a huge key cannot swell the error
    // text; the map keeps the full key.
    const std::string where = "platform entry \"" + key.substr(0, 64) + "\"";
    if (!value.is_object()) {
      return invalid(where + " must be an object");
    }
    auto entry = read_entry(value, where);
    if (!entry) {
      return std::unexpected(entry.error());
    }
    // Keys of a parsed nlohmann object are already distinct, so emplace inserts every entry.
    entries.emplace(key, std::move(*entry));
  }
  return entries;
}

} // namespace

std::expected<Manifest, Error> read_manifest(std::string_view body) {
  // Checked before parsing so an oversized body is reported as TooLarge rather than as an invalid
  // manifest.
  if (body.size() > kMaxManifestBytes) {
    return std::unexpected(
        Error{ErrorKind::TooLarge,
              "the manifest is larger than " + std::to_string(kMaxManifestBytes) + " bytes"});
  }
  auto json = fw::strict_json::parse(
      body, {.max_bytes = kMaxManifestBytes, .max_depth = kMaxManifestDepth});
  if (!json) {
    return invalid(json.error());
  }
  if (!json->is_object()) {
    return invalid("not a JSON object");
  }

  // "version" wins when both keys are present, and a non-text "version" is refused without falling
  // back to "name".
  const nlohmann::json* version = member(*json, "version");
  if (version == nullptr) {
    version = member(*json, "name");
  }
  if (version == nullptr || !version->is_string()) {
    return invalid("needs a \"version\" (or \"name\") text");
  }
  Manifest manifest;
  // Stored before parsing so the manifest keeps the exact spelling the server sent, next to the
  // parsed Version.
  manifest.version_text = version->get<std::string>();
  auto parsed = parse_version(manifest.version_text);
  if (!parsed) {
    return invalid(parsed.error().description);
  }
  manifest.version = std::move(*parsed);

  // When "platforms" is present, any flat "url" and "signature" at the top level are ignored.
  if (const nlohmann::json* platforms = member(*json, "platforms")) {
    auto entries = read_platforms(*platforms);
    if (!entries) {
      return std::unexpected(entries.error());
    }
    manifest.packages = std::move(*entries);
  } else {
    auto entry = read_entry(*json, "a manifest without \"platforms\"");
    if (!entry) {
      return std::unexpected(entry.error());
    }
    manifest.packages = std::move(*entry);
  }
  return manifest;
}

std::expected<PackageEntry, Error> find_package(const Manifest& manifest,
                                                const std::vector<std::string>& keys) {
  if (const auto* flat = std::get_if<PackageEntry>(&manifest.packages)) {
    return *flat;
  }
  const auto& platforms = std::get<std::map<std::string, PackageEntry>>(manifest.packages);
  // The first match in the order of `keys` wins, not map order: keys {"linux-x86_64", "linux"}
  // against a map holding both return the "linux-x86_64" entry.
  for (const auto& key : keys) {
    if (const auto found = platforms.find(key); found != platforms.end()) {
      return found->second;
    }
  }
  std::string tried;
  for (const auto& key : keys) {
    // Joins the tried keys with ", " so the error names every one of them.
    tried += (tried.empty() ? "" : ", ") + key;
  }
  return std::unexpected(
      Error{ErrorKind::NoPlatformEntry, "the manifest has no package for " + tried});
}

} // namespace fw::updater
