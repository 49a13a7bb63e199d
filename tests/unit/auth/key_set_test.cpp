/*
 * Checks parse_key_set and find_key. The parser keeps every key, even one whose kid is not a
 * string, and find_key returns the first key whose kid equals the name byte for byte, or null when
 * none does. The refusal table shows the bounds and shape rules the parser holds a key-set body
 * to.
 */
#include "framework/jwt/key_set.h"
#include "framework/jwt/limits.h"

#include <gtest/gtest.h>

namespace fw::jwt {
namespace {

TEST(KeySet, FindsTheFirstKeyWhoseKidMatchesExactly) {
  const auto set = parse_key_set(R"({"keys":[
      {"kty":"RSA","kid":"K1","n":"upper"},
      {"kty":"RSA","kid":"k1","n":"first"},
      {"kty":"RSA","kid":7},
      {"kty":"RSA","kid":"k1","n":"second"}],"other":true})");
  ASSERT_TRUE(set) << set.error().description;
  // All four keys are kept, the numeric-kid one included, and the unknown top-level member is
  // ignored.
  ASSERT_EQ(set->keys.size(), 4u);
  ASSERT_NE(find_key(*set, "k1"), nullptr);
  EXPECT_EQ(find_key(*set, "k1")->n, "first");
  EXPECT_EQ(find_key(*set, "K1")->n, "upper");
  // A numeric kid never matches its text form, and neither a trailing space nor an empty name
  // matches anything.
  EXPECT_EQ(find_key(*set, "7"), nullptr);
  EXPECT_EQ(find_key(*set, "k1 "), nullptr);
  EXPECT_EQ(find_key(*set, ""), nullptr);
}

TEST(KeySet, RefusesWhatIsNotABoundedKeySet) {
  std::string many_keys = R"({"keys":[)";
  // i runs from 0 through kMaxKeysInSet, so the set holds one key more than the bound.
  for (std::size_t i = 0; i <= kMaxKeysInSet; ++i)
    many_keys += std::string(i ? "," : "") + R"({"kty":"RSA","kid":"k)" + std::to_string(i) + "\"}";
  many_keys += "]}";
  // Every refusal is InvalidKeySet: non-JSON, a non-object, keys missing or not an array, a
  // non-object entry, duplicate members at either level, deep nesting, too many keys, and a body
  // padded past kMaxKeySetBytes.
  const std::string refused[] = {
      "",
      "not json",
      R"([{"kty":"RSA"}])",
      R"({})",
      R"({"keys":{}})",
      R"({"keys":null})",
      R"({"keys":[1]})",
      R"({"keys":[],"keys":[{"kty":"RSA","kid":"k1"}]})",
      R"({"keys":[{"kty":"RSA","kid":"k1","kid":"k2"}]})",
      R"({"keys":[{"kty":"RSA","kid":"k1","x":[[[[[[[[[]]]]]]]]]}]})",
      many_keys,
      R"({"keys":[],"pad":")" + std::string(kMaxKeySetBytes, 'x') + "\"}",
  };
  for (const auto& text : refused) {
    const auto set = parse_key_set(text);
    ASSERT_FALSE(set) << text.substr(0, 80);
    EXPECT_EQ(set.error().kind, ErrorKind::InvalidKeySet);
  }
}

} // namespace
} // namespace fw::jwt
