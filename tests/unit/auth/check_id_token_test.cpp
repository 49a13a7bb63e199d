// The ID-token check with its key-set request, against the identity-service fixture over HTTPS.
// Tokens and key sets come from node:crypto (tests/fixtures/jwt/make_jwt_fixtures.mjs).
#include "src/auth/service/token_exchange.h"
#include "tests/unit/auth/identity_service_test.h"

namespace zanto::auth {
namespace {

using test::jwt_fixture;

// Each test gets a fresh identity-service fixture and an AuthService that reaches it; the helpers
// below script the key-set route and run the check on a fixed clock.
class CheckIdToken : public IdentityServiceTest {
protected:
  // Answers "ok" or the message; the clock stands at the fixtures' "now" unless given.
  [[nodiscard]] std::string check(const std::string& token_name,
                                  std::optional<std::uint64_t> now = std::nullopt) const {
    const auto& jwt = jwt_fixture();
    const std::uint64_t time = now.value_or(jwt.now);
    // The clock is a callable that returns the captured time, so a case can move the expiry check
    // without touching the system clock.
    const auto checked = check_id_token(*service_, config(), jwt.token(token_name), jwt.nonce,
                                        [time] { return time; });
    return checked ? "ok" : checked.error();
  }
  void serve_key_set(const std::string& name) const {
    // Scripts a 200 answer carrying the named generated key set on the path derived from the
    // fixtures' issuer.
    script(key_set_path(), {200, jwt_fixture().key_set(name)});
  }
};

TEST_F(CheckIdToken, FetchesTheKeySetAfreshForEveryCheck) {
  serve_key_set("signer_second");

  EXPECT_EQ(check("valid"), "ok");
  EXPECT_EQ(check("valid"), "ok");

  // Two checks must cause two GET requests, which shows no key set is kept between checks.
  const auto seen = requests(key_set_path());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
}

TEST_F(CheckIdToken, HeaderProblemsAreAnsweredWithoutAnyKeySetRequest) {
  serve_key_set("signer_second");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"alg_none", "Invalid sign-in token algorithm"},
      {"hs256_with_public_pem", "Invalid sign-in token algorithm"},
      {"hs256_with_public_jwk", "Invalid sign-in token algorithm"},
      {"ps256_header", "Invalid sign-in token algorithm"},
      {"kid_missing", "Sign-in token key is missing"},
      {"kid_null", "Sign-in token key is missing"},
      {"alg_unknown", "Invalid sign-in token"},
      {"header_not_json", "Invalid sign-in token"},
      {"two_parts", "Invalid sign-in token"},
      {"empty", "Invalid sign-in token"},
  };
  for (const auto& [token, message] : cases)
    EXPECT_EQ(check(token), message) << token;
  // Every case fails on the token's header alone; the empty request log proves it, even though a
  // good key set is being served.
  EXPECT_TRUE(requests(key_set_path()).empty());
}

TEST_F(CheckIdToken, AnswersEachKeySetAnswerWithItsMessage) {
  const std::string could_not_verify = "Could not verify sign-in";
  const std::string invalid_keys = "Invalid sign-in verification keys";
  const auto& jwt = jwt_fixture();
  // Fields are status, body, redirect location and expected answer. Status alone decides the 4xx
  // and 5xx rows, even with a good body. Any lower status, 203 and 301 included, has its own body
  // parsed, so the 302 row fails only because "moved" is not a key set. A good key set behind 300
  // KiB of leading spaces is also refused.
  const std::vector<ScriptedCase> cases = {
      {200, jwt.key_set("signer_second"), "", "ok"},
      {203, jwt.key_set("signer_second"), "", "ok"},
      {404, jwt.key_set("signer_second"), "", could_not_verify},
      {400, jwt.key_set("signer_second"), "", could_not_verify},
      {503, jwt.key_set("signer_second"), "", could_not_verify},
      {599, jwt.key_set("signer_second"), "", could_not_verify},
      // A redirect is not followed: its own body is read, and it is no key set.
      {302, "moved", "/keys-elsewhere", invalid_keys},
      // Any status below 400 goes on to the body, a redirect's included.
      {301, jwt.key_set("signer_second"), "/keys-elsewhere", "ok"},
      {200, "not json", "", invalid_keys},
      {200, R"({"keys":{}})", "", invalid_keys},
      {200, R"({"keys":[],"keys":[]})", "", invalid_keys},
      {200, std::string(300 * 1024, ' ') + jwt.key_set("signer_second"), "", invalid_keys},
      {200, jwt.key_set("only_upper_case_kid"), "", "Sign-in verification key not found"},
      {200, R"({"keys":[]})", "", "Sign-in verification key not found"},
      {200, jwt.key_set("not_rsa"), "", "Invalid sign-in verification key"},
      {200, jwt.key_set("no_modulus"), "", "Invalid sign-in verification key"},
      {200, jwt.key_set("small_key"), "", "Invalid sign-in verification key"},
      // Two keys named "k1": the first one decides.
      {200, jwt.key_set("same_kid_signer_first"), "", "ok"},
      {200, jwt.key_set("same_kid_decoy_first"), "", "Sign-in token could not be verified"},
  };
  // The script is replaced before each check, so each row sees only its own answer; the closing
  // assertion shows no redirect location was ever requested.
  for (const auto& c : cases) {
    script(key_set_path(), {c.status, c.body, c.location});
    EXPECT_EQ(check("valid"), c.expected) << c.status << " " << c.body.substr(0, 80);
  }
  EXPECT_TRUE(requests("/keys-elsewhere").empty());
}

TEST_F(CheckIdToken, ARefusedKeySetIsNotReadAndABrokenOneIsInvalid) {
  using BodyEnd = test::ScriptedAnswer::BodyEnd;
  const std::string could_not_verify = "Could not verify sign-in";
  const std::string invalid_keys = "Invalid sign-in verification keys";
  const std::string keys = jwt_fixture().key_set("signer_second");
  const std::string huge = std::string(300 * 1024, ' ') + keys;
  // With a status of 400 or more the body is not read, so a huge, stalled or cut body still gives
  // the verification error. With 200 or 302 the body is read, and a cut body, or one stalled past
  // the three-second deadline of expect_each, is an invalid key set.
  const std::vector<BodyEndCase> cases = {
      {404, huge, BodyEnd::Whole, could_not_verify}, {503, huge, BodyEnd::Whole, could_not_verify},
      {500, keys, BodyEnd::Stall, could_not_verify}, {404, keys, BodyEnd::Cut, could_not_verify},
      {200, keys, BodyEnd::Cut, invalid_keys},       {200, keys, BodyEnd::Stall, invalid_keys},
      {302, keys, BodyEnd::Cut, invalid_keys},
  };
  const auto& jwt = jwt_fixture();
  // expect_each hands the step its own short-deadline service, so the check runs on that service
  // rather than on service_.
  expect_each(key_set_path(), cases, [&](const AuthService& service) {
    const auto checked =
        check_id_token(service, config(), jwt.token("valid"), jwt.nonce, [&] { return jwt.now; });
    return checked ? std::string("ok") : checked.error();
  });
}

TEST_F(CheckIdToken, NoKeySetAnswerIsAVerificationProblem) {
  // The fixture has no route for the key set on another issuer path: 404.
  AuthConfig elsewhere = config();
  // Appending to the issuer moves the derived key-set path off every scripted route, so the
  // fixture answers 404.
  elsewhere.issuer += "-other";
  const auto& jwt = jwt_fixture();
  EXPECT_EQ(
      check_id_token(*service_, elsewhere, jwt.token("valid"), jwt.nonce, [&] { return jwt.now; })
          .error(),
      "Could not verify sign-in");

  // No answer within the client's deadline (shortened here from 20 seconds).
  script(key_set_path(), {200, jwt.key_set("signer_second"), "", std::chrono::seconds(30)});
  // The answer is delayed 30 seconds, while this service gives up after its default 300
  // milliseconds, so the check ends with the verification error instead of waiting.
  const auto impatient = impatient_service();
  ASSERT_TRUE(impatient);
  EXPECT_EQ(
      check_id_token(*impatient, config(), jwt.token("valid"), jwt.nonce, [&] { return jwt.now; })
          .error(),
      "Could not verify sign-in");
}

TEST_F(CheckIdToken, VerifiesSignatureClaimsAndTheLoginsOwnChecksOnTheInjectedClock) {
  serve_key_set("signer_second");
  const std::string not_verified = "Sign-in token could not be verified";
  const std::string not_this_login = "Sign-in token did not match this login";
  const std::uint64_t now = jwt_fixture().now;
  struct Case {
    std::string token;
    std::uint64_t now;
    std::string expected;
  };
  // The valid token passes at now + 600 and fails at now + 601, so an exp equal to the clock still
  // passes. Signature, expiry, audience, issuer and claim-shape failures share one message. A
  // well-signed token with the wrong token_use, an empty sub, or a wrong or absent nonce gets the
  // login-mismatch message.
  const std::vector<Case> cases = {
      {"valid", now, "ok"},
      {"valid", now + 600, "ok"}, // exp equal to now passes
      {"valid", now + 601, not_verified},
      {"exp_equal_to_now", now, "ok"},
      {"exp_one_second_past", now, not_verified},
      {"aud_array", now, not_verified},
      {"aud_other", now, not_verified},
      {"iss_other", now, not_verified},
      {"token_use_missing", now, not_verified},
      {"claim_duplicated", now, not_verified},
      {"payload_tampered", now, not_verified},
      {"signed_by_decoy", now, not_verified},
      {"token_use_access", now, not_this_login},
      {"sub_empty", now, not_this_login},
      {"nonce_missing", now, not_this_login},
      {"nonce_null", now, not_this_login},
      {"nonce_other", now, not_this_login},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check(c.token, c.now), c.expected) << c.token << " at " << c.now;
}

TEST_F(CheckIdToken, TheNonceMustBeThisLoginsOwn) {
  serve_key_set("signer_second");
  const auto& jwt = jwt_fixture();
  // The token carries the fixtures' nonce, so expecting another login's nonce must fail even
  // though the signature and claims verify.
  EXPECT_EQ(check_id_token(*service_, config(), jwt.token("valid"), "another-login-nonce",
                           [&] { return jwt.now; })
                .error(),
            "Sign-in token did not match this login");
}

} // namespace
} // namespace zanto::auth
