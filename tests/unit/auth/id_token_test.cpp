/*
 * Runs the ID-token check without a network by chaining its three steps by hand. id_token_key_id
 * reads the kid from the header, id_token_verification_key picks that key from a key-set body, and
 * verify_id_token checks the signature and claims against the fixtures' issuer, audience, nonce
 * and a given clock. Each step's error string is returned as soon as that step fails, so a table
 * of generated token and key-set names maps straight to user-facing messages.
 */
#include "src/auth/service/id_token_header.h"
#include "src/auth/service/verify_id_token.h"
#include "tests/unit/auth/jwt_fixture.h"

#include <gtest/gtest.h>

namespace zanto::auth {
namespace {

using test::jwt_fixture;

// The ID-token check without its network: header, key selection from a key-set body, then
// verification. Answers "ok" or the user-facing message.
std::string check(const std::string& token_name, const std::string& key_set_name,
                  std::uint64_t now) {
  const auto& fixture = jwt_fixture();
  const std::string& token = fixture.token(token_name);
  // Header problems stop here, before any key-set body is looked at, just as the networked check
  // fetches nothing for them.
  const auto kid = id_token_key_id(token);
  if (!kid)
    return kid.error();
  // The key is matched by exact kid; a key that is not found and a key that is found but unusable
  // give different messages.
  const auto key = id_token_verification_key(fixture.key_set(key_set_name), *kid);
  if (!key)
    return key.error();
  const auto claims =
      verify_id_token(token, *key, fixture.issuer, fixture.audience, fixture.nonce, now);
  return claims ? "ok" : claims.error();
}

// One row: token name, key-set name and the expected answer.
struct Case {
  std::string token;
  std::string key_set;
  std::string answer;
};

TEST(CheckIdToken, AnswersEachTokenAndKeySetWithItsMessage) {
  const std::string not_verified = "Sign-in token could not be verified";
  const std::string not_this_login = "Sign-in token did not match this login";
  // Rows are grouped by the step that answers them. Claim and signature failures share the
  // not-verified message, the login's own checks share the mismatch message, and header and
  // key-selection rows follow. A signature one byte short or long, or with its leading zero
  // dropped, must fail.
  const Case cases[] = {
      {"valid", "signer_second", "ok"},
      {"exp_equal_to_now", "signer_second", "ok"},
      {"nbf_in_future", "signer_second", "ok"}, // "nbf" is not checked
      {"exp_one_second_past", "signer_second", not_verified},
      {"exp_missing", "signer_second", not_verified},
      {"exp_string", "signer_second", not_verified},
      {"exp_fraction", "signer_second", not_verified},
      {"exp_negative", "signer_second", not_verified},
      {"exp_beyond_64_bits", "signer_second", not_verified},
      {"aud_array", "signer_second", not_verified},
      {"aud_other", "signer_second", not_verified},
      {"iss_other", "signer_second", not_verified},
      {"sub_missing", "signer_second", not_verified},
      {"token_use_missing", "signer_second", not_verified},
      {"claim_duplicated", "signer_second", not_verified},
      {"payload_not_object", "signer_second", not_verified},
      {"payload_tampered", "signer_second", not_verified},
      {"signature_one_byte_short", "signer_second", not_verified},
      {"signature_one_byte_long", "signer_second", not_verified},
      {"signature_leading_zero_dropped", "signer_second", not_verified},
      {"signature_missing", "signer_second", not_verified},
      {"signed_by_decoy", "signer_second", not_verified},
      {"signed_with_pss", "signer_second", not_verified},
      {"sub_empty", "signer_second", not_this_login},
      {"token_use_access", "signer_second", not_this_login},
      {"nonce_missing", "signer_second", not_this_login},
      {"nonce_null", "signer_second", not_this_login},
      {"nonce_other", "signer_second", not_this_login},
      // Header checks, before any key set would be fetched.
      {"alg_none", "signer_second", "Invalid sign-in token algorithm"},
      {"alg_none_signed", "signer_second", "Invalid sign-in token algorithm"},
      {"hs256_with_public_pem", "signer_second", "Invalid sign-in token algorithm"},
      {"hs256_with_public_jwk", "signer_second", "Invalid sign-in token algorithm"},
      {"ps256_header", "signer_second", "Invalid sign-in token algorithm"},
      {"kid_missing", "signer_second", "Sign-in token key is missing"},
      {"alg_unknown", "signer_second", "Invalid sign-in token"},
      {"alg_lower_case", "signer_second", "Invalid sign-in token"},
      {"alg_missing", "signer_second", "Invalid sign-in token"},
      {"kid_number", "signer_second", "Invalid sign-in token"},
      {"header_duplicate_alg", "signer_second", "Invalid sign-in token"},
      {"header_not_json", "signer_second", "Invalid sign-in token"},
      {"header_padded", "signer_second", "Invalid sign-in token"},
      {"two_parts", "signer_second", "Invalid sign-in token"},
      {"four_parts", "signer_second", "Invalid sign-in token"},
      {"empty", "signer_second", "Invalid sign-in token"},
      // Key selection.
      {"kid_other_case", "signer_second", "Sign-in verification key not found"},
      {"valid", "only_upper_case_kid", "Sign-in verification key not found"},
      {"valid", "same_kid_signer_first", "ok"},
      {"valid", "same_kid_decoy_first", not_verified},
      {"valid", "small_key", "Invalid sign-in verification key"},
      {"valid", "not_rsa", "Invalid sign-in verification key"},
      {"valid", "no_modulus", "Invalid sign-in verification key"},
  };
  for (const auto& [token, key_set, answer] : cases)
    EXPECT_EQ(check(token, key_set, jwt_fixture().now), answer) << token << " with " << key_set;
}

TEST(CheckIdToken, ExpiryFollowsTheInjectedClock) {
  // The valid token's exp is now + 600, and the check passes as long as exp is not before the
  // clock.
  const auto now = jwt_fixture().now;
  EXPECT_EQ(check("valid", "signer_second", now + 600), "ok");
  EXPECT_EQ(check("valid", "signer_second", now + 601), "Sign-in token could not be verified");
}

TEST(CheckIdToken, RefusesABodyThatIsNotAKeySet) {
  // Each body fails before any kid is compared: empty, not JSON, an array, keys that is not an
  // array, or keys given twice.
  for (const char* body : {"", "<html>", "[]", R"({"keys":"k1"})", R"({"keys":[],"keys":[]})"})
    EXPECT_EQ(id_token_verification_key(body, "k1").error(), "Invalid sign-in verification keys")
        << body;
}

TEST(VerifyIdToken, AnswersTheClaimsOfAGoodToken) {
  const auto& fixture = jwt_fixture();
  // The valid token's header names k1, so the key is looked up by that name directly.
  const auto key = id_token_verification_key(fixture.key_set("signer_second"), "k1");
  ASSERT_TRUE(key);
  const auto claims = verify_id_token(fixture.token("valid"), *key, fixture.issuer,
                                      fixture.audience, fixture.nonce, fixture.now);
  ASSERT_TRUE(claims) << claims.error();
  EXPECT_EQ(claims->sub, "user-1");
  EXPECT_EQ(claims->exp, fixture.now + 600);
  EXPECT_EQ(claims->nonce, fixture.nonce);
  // An empty expected nonce must not match a token that has none.
  EXPECT_EQ(verify_id_token(fixture.token("nonce_missing"), *key, fixture.issuer, fixture.audience,
                            "", fixture.now)
                .error(),
            "Sign-in token did not match this login");
}

} // namespace
} // namespace zanto::auth
