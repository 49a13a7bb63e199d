/*
 * Checks JWT verification against a shared fixture of named tokens. Each case fetches a token by
 * name, verifies it with the fixture's RSA public key and an RS256 settings block, and compares
 * only the resulting error kind. The settings helper gives a strict baseline that single tests
 * copy and loosen one field at a time. Further tests cover the size bound on header reading, the
 * rule that decode_and_verify runs the caller's reader only after verification succeeds, and the
 * header fields read_header exposes.
 */
#include "framework/jwt/header.h"
#include "framework/jwt/limits.h"
#include "framework/jwt/verify.h"
#include "tests/unit/auth/jwt_fixture.h"

#include <gtest/gtest.h>
#include <optional>

namespace fw::jwt {
namespace {

using zanto::test::jwt_fixture;

// Rebuilds the key from the fixture's public JWK on every call. The result is dereferenced
// directly, so this relies on the fixture's n and e forming a usable RSA key; the kid k1 is the
// one ReadHeader expects in the valid token's header.
VerificationKey signer_key() {
  const auto& jwk = jwt_fixture().signer_jwk;
  return *rsa_key_from_jwk(Jwk{.kid = "k1",
                               .kty = "RSA",
                               .n = jwk.at("n").get<std::string>(),
                               .e = jwk.at("e").get<std::string>()});
}

// Strict baseline: only RS256 is accepted, all four listed claims must be present, and the clock
// is fixed at the fixture's now with zero leeway. So a token expiring exactly at now passes
// (exp_equal_to_now), while one expiring one second earlier fails (exp_one_second_past).
Validation rs256_settings() {
  return Validation{
      .algorithms = {Algorithm::RS256},
      .issuer = jwt_fixture().issuer,
      .audience = jwt_fixture().audience,
      .required_claims = {"exp", "iss", "aud", "sub"},
      .leeway_seconds = 0,
      .expiry = TimeCheck::Checked,
      .not_before = TimeCheck::Checked,
      .now_unix_seconds = jwt_fixture().now,
  };
}

// nullopt when the token verifies.
std::optional<ErrorKind> verify_kind(const std::string& token_name, const Validation& settings) {
  // The token is looked up by name in the fixture, so every case name used below must exist there.
  const auto payload = verified_payload(jwt_fixture().token(token_name), signer_key(), settings);
  // A value means the token passed every check; for a failure only the kind is compared, never the
  // message.
  if (payload)
    return std::nullopt;
  return payload.error().kind;
}

// Every case runs under the same strict settings. For example, exp_missing yields MissingClaim
// because exp is in required_claims, while an exp that is present but a string, fraction, negative
// or too large yields InvalidClaims.
TEST(VerifiedPayload, AnswersEachTokenWithItsErrorKind) {
  const std::pair<std::string, std::optional<ErrorKind>> cases[] = {
      {"valid", std::nullopt},
      {"exp_equal_to_now", std::nullopt},
      {"aud_array", std::nullopt}, // RFC 7519 allows an array; the program's reader does not
      {"exp_one_second_past", ErrorKind::Expired},
      {"exp_missing", ErrorKind::MissingClaim},
      {"exp_string", ErrorKind::InvalidClaims},
      {"exp_fraction", ErrorKind::InvalidClaims},
      {"exp_negative", ErrorKind::InvalidClaims},
      {"exp_beyond_64_bits", ErrorKind::InvalidClaims},
      {"nbf_in_future", ErrorKind::NotYetValid},
      {"aud_other", ErrorKind::AudienceMismatch},
      {"iss_other", ErrorKind::IssuerMismatch},
      {"sub_missing", ErrorKind::MissingClaim},
      {"claim_duplicated", ErrorKind::InvalidClaims},
      {"payload_not_object", ErrorKind::InvalidClaims},
      {"payload_tampered", ErrorKind::InvalidSignature},
      {"signature_one_byte_short", ErrorKind::InvalidSignature},
      {"signature_one_byte_long", ErrorKind::InvalidSignature},
      {"signature_leading_zero_dropped", ErrorKind::InvalidSignature},
      {"signature_missing", ErrorKind::InvalidSignature},
      {"signed_by_decoy", ErrorKind::InvalidSignature},
      {"signed_with_pss", ErrorKind::InvalidSignature},
      {"alg_none", ErrorKind::AlgorithmNotAllowed},
      {"hs256_with_public_pem", ErrorKind::AlgorithmNotAllowed},
      {"hs256_with_public_jwk", ErrorKind::AlgorithmNotAllowed},
      {"ps256_header", ErrorKind::AlgorithmNotAllowed},
      {"alg_unknown", ErrorKind::UnknownAlgorithm},
      {"alg_lower_case", ErrorKind::UnknownAlgorithm},
      {"alg_missing", ErrorKind::MalformedToken},
      {"header_duplicate_alg", ErrorKind::MalformedToken},
      {"header_padded", ErrorKind::MalformedToken},
      {"two_parts", ErrorKind::MalformedToken},
      {"four_parts", ErrorKind::MalformedToken},
      {"empty", ErrorKind::MalformedToken},
  };
  // The token name is streamed into the failure output so that a mismatch points at its case.
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(verify_kind(name, rs256_settings()), expected) << name;
}

// One copy is loosened step by step, so the second check runs with both a leeway of 1 and
// not-before unchecked.
TEST(VerifiedPayload, SettingsDecideLeewayNotBeforeAndAcceptedAlgorithms) {
  Validation lenient = rs256_settings();
  // One second of leeway covers a token that expired one second before now, so exp_one_second_past
  // is accepted.
  lenient.leeway_seconds = 1;
  EXPECT_EQ(verify_kind("exp_one_second_past", lenient), std::nullopt);
  // nbf_in_future passes only because the not-before check is switched off; leeway alone does not
  // cover it.
  lenient.not_before = TimeCheck::Unchecked;
  EXPECT_EQ(verify_kind("nbf_in_future", lenient), std::nullopt);

  // Even a caller that lists HMAC or "none" cannot make an RSA key check those tokens.
  Validation confused = rs256_settings();
  confused.algorithms = {Algorithm::RS256, Algorithm::HS256, Algorithm::None};
  EXPECT_EQ(verify_kind("hs256_with_public_pem", confused), ErrorKind::AlgorithmNotAllowed);
  EXPECT_EQ(verify_kind("alg_none", confused), ErrorKind::AlgorithmNotAllowed);

  Validation nothing_accepted = rs256_settings();
  // An empty accepted list refuses even the valid token, so empty means nothing is accepted, not
  // any algorithm.
  nothing_accepted.algorithms.clear();
  EXPECT_EQ(verify_kind("valid", nothing_accepted), ErrorKind::AlgorithmNotAllowed);
}

TEST(VerifiedPayload, RefusesATokenAboveTheSizeBound) {
  // The middle part alone is kMaxTokenBytes long, so the whole text exceeds the bound even though
  // its first part is a well-formed header. read_header must still answer MalformedToken.
  const std::string huge = "eyJhbGciOiJSUzI1NiJ9." + std::string(kMaxTokenBytes, 'A') + ".AA";
  EXPECT_EQ(read_header(huge).error().kind, ErrorKind::MalformedToken);
}

// The reader counts its calls, so the counter shows whether decode_and_verify ever handed it a
// payload.
TEST(DecodeAndVerify, HandsOnlyAVerifiedPayloadToTheCallersReader) {
  int reads = 0;
  const auto count_reads = [&](std::string_view) -> std::expected<int, std::string> {
    return ++reads;
  };
  // The three tokens fail for different reasons: an altered payload, the wrong signer, and an
  // algorithm mismatch. None of them may reach the reader, so reads stays 0.
  for (const char* name : {"payload_tampered", "signed_by_decoy", "hs256_with_public_pem"})
    EXPECT_FALSE(
        decode_and_verify(jwt_fixture().token(name), signer_key(), rs256_settings(), count_reads));
  EXPECT_EQ(reads, 0);

  // For the valid token the reader runs once, and its return value 1 becomes the result.
  EXPECT_EQ(
      decode_and_verify(jwt_fixture().token("valid"), signer_key(), rs256_settings(), count_reads),
      1);
  // A reader that refuses turns a verified token into an InvalidClaims error; the reader's own
  // text is not checked.
  const auto refuse = [](std::string_view) -> std::expected<int, std::string> {
    return std::unexpected("not mine");
  };
  const auto refused =
      decode_and_verify(jwt_fixture().token("valid"), signer_key(), rs256_settings(), refuse);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::InvalidClaims);
}

// read_header takes no key, so it reports alg and kid without any signature check; that is why
// alg_none still reads as Algorithm::None.
TEST(ReadHeader, GivesTheAlgorithmAndKeyId) {
  const auto header = read_header(jwt_fixture().token("valid"));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->alg, Algorithm::RS256);
  EXPECT_EQ(header->kid, "k1");
  // An absent kid and a JSON null kid both read as no kid, while a numeric kid makes the whole
  // header malformed.
  EXPECT_EQ(read_header(jwt_fixture().token("kid_missing"))->kid, std::nullopt);
  EXPECT_EQ(read_header(jwt_fixture().token("kid_null"))->kid, std::nullopt);
  EXPECT_EQ(read_header(jwt_fixture().token("alg_none"))->alg, Algorithm::None);
  EXPECT_EQ(read_header(jwt_fixture().token("kid_number")).error().kind, ErrorKind::MalformedToken);
}

} // namespace
} // namespace fw::jwt
