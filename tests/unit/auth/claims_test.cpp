/*
 * Checks decode_claims, which turns a JSON ID-token payload into typed claims: sub, exp, iss, aud
 * and token_use are required, nonce is optional, and unknown members are ignored; duplicates,
 * wrong types, missing claims or trailing text make it fail.
 */
#include "src/auth/service/claims.h"

#include <gtest/gtest.h>

namespace zanto::auth {
namespace {

// The five required claims without braces, so payload can splice extra members in before the
// closing brace; each extra must therefore start with a comma.
constexpr std::string_view kBase =
    R"("sub":"u","exp":1800000000,"iss":"https://i","aud":"c","token_use":"id")";

std::string payload(std::string_view extra = "") {
  return "{" + std::string(kBase) + std::string(extra) + "}";
}

TEST(DecodeClaims, ReadsTheClaimsAndIgnoresOthers) {
  const auto claims = decode_claims(payload(R"(,"nonce":"n","email":"e","identities":[{}])"));
  ASSERT_TRUE(claims) << claims.error();
  EXPECT_EQ(claims->sub, "u");
  EXPECT_EQ(claims->exp, 1800000000u);
  EXPECT_EQ(claims->iss, "https://i");
  EXPECT_EQ(claims->aud, "c");
  EXPECT_EQ(claims->token_use, "id");
  EXPECT_EQ(claims->nonce, "n");
  // An absent nonce and a JSON null both read as no nonce.
  EXPECT_EQ(decode_claims(payload())->nonce, std::nullopt);
  EXPECT_EQ(decode_claims(payload(R"(,"nonce":null)"))->nonce, std::nullopt);
  // exp is read as an unsigned 64-bit count, so its largest value must come back exactly; empty
  // strings are accepted for the other claims.
  EXPECT_EQ(
      decode_claims(R"({"sub":"u","exp":18446744073709551615,"iss":"","aud":"","token_use":""})")
          ->exp,
      18446744073709551615u);
}

TEST(DecodeClaims, RefusesDuplicatesWrongTypesAndMissingClaims) {
  // Refused: a repeated member even when each copy alone would pass, a non-string or null sub, an
  // array aud, an exp that is negative, fractional, written with an exponent, quoted or one past
  // the 64-bit maximum, each required claim missing, a non-object, and trailing text.
  const std::string refused[] = {
      payload(R"(,"sub":"admin")"),
      payload(R"(,"nonce":"a","nonce":"b")"),
      payload(R"(,"nonce":1)"),
      R"({"sub":1,"exp":1,"iss":"i","aud":"c","token_use":"id"})",
      R"({"sub":null,"exp":1,"iss":"i","aud":"c","token_use":"id"})",
      R"({"sub":"u","exp":1,"iss":"i","aud":["c"],"token_use":"id"})",
      R"({"sub":"u","exp":-1,"iss":"i","aud":"c","token_use":"id"})",
      R"({"sub":"u","exp":1.5,"iss":"i","aud":"c","token_use":"id"})",
      R"({"sub":"u","exp":1e9,"iss":"i","aud":"c","token_use":"id"})",
      R"({"sub":"u","exp":"1","iss":"i","aud":"c","token_use":"id"})",
      R"({"sub":"u","exp":18446744073709551616,"iss":"i","aud":"c","token_use":"id"})",
      R"({"sub":"u","exp":1,"iss":"i","aud":"c"})",
      R"({"exp":1,"iss":"i","aud":"c","token_use":"id"})",
      R"({"sub":"u","iss":"i","aud":"c","token_use":"id"})",
      R"({"sub":"u","exp":1,"aud":"c","token_use":"id"})",
      R"({"sub":"u","exp":1,"iss":"i","token_use":"id"})",
      "[]",
      payload() + "x",
  };
  for (const auto& text : refused)
    EXPECT_FALSE(decode_claims(text)) << text;
}

} // namespace
} // namespace zanto::auth
