/*
 * Parses a JSON Web Key Set into Jwk records and looks keys up by kid. parse_key_set checks the
 * outer shape in order: strict JSON within kKeySetJsonLimits, an object, a "keys" array, and no
 * more than kMaxKeysInSet entries. It then copies only the string members of each entry. find_key
 * scans the result.
 */
#include "framework/jwt/key_set.h"

#include "framework/jwt/limits.h"

namespace fw::jwt {
namespace {

std::unexpected<Error> invalid(std::string description) {
  return std::unexpected(Error{ErrorKind::InvalidKeySet, std::move(description)});
}

std::optional<std::string> string_member(const nlohmann::json& object, const char* name) {
  const auto member = object.find(name);
  if (member == object.end() || !member->is_string())
    return std::nullopt;
  return member->get<std::string>();
}

} // namespace

std::expected<KeySet, Error> parse_key_set(std::string_view json_text) {
  const auto json = strict_json::parse(json_text, kKeySetJsonLimits);
  if (!json)
    return invalid("key set: " + json.error());
  if (!json->is_object())
    return invalid("key set is not a JSON object");
  const auto keys = json->find("keys");
  if (keys == json->end() || !keys->is_array())
    return invalid("key set has no \"keys\" array");
  // Checked before reserve, so the allocation stays bounded; with kMaxKeysInSet at 100, 101
  // entries are refused.
  if (keys->size() > kMaxKeysInSet)
    return invalid("key set holds too many keys");

  KeySet set;
  set.keys.reserve(keys->size());
  for (const auto& key : *keys) {
    // One non-object entry refuses the whole set, while an entry with absent or non-string members
    // is kept with nullopt fields.
    if (!key.is_object())
      return invalid("key set entry is not a JSON object");
    set.keys.push_back(Jwk{
        .kid = string_member(key, "kid"),
        .kty = string_member(key, "kty"),
        .n = string_member(key, "n"),
        .e = string_member(key, "e"),
    });
  }
  return set;
}

const Jwk* find_key(const KeySet& set, std::string_view kid) noexcept {
  for (const Jwk& key : set.keys)
    if (key.kid && *key.kid == kid)
      return &key;
  return nullptr;
}

} // namespace fw::jwt
