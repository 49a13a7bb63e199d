// The code exchange against the identity-service fixture over HTTPS.
#include "src/auth/service/token_exchange.h"
#include "tests/fixtures/servers/closed_port.h"
#include "tests/unit/auth/identity_service_test.h"

#include <algorithm>
#include <set>

namespace zanto::auth {
namespace {

const std::string kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
const std::string kTokens =
    R"({"id_token":"i.d.t","access_token":"a","refresh_token":"r","token_type":"Bearer"})";

// Runs against the identity-service fixture. exchange returns "ok" with the three tokens, using
// "(none)" for an absent refresh token, or the error text.
class TokenExchange : public IdentityServiceTest {
protected:
  [[nodiscard]] std::string exchange(std::string_view code = "the code") const {
    const auto answer = exchange_code(*service_, config(), code, kVerifier);
    if (!answer)
      return answer.error();
    return "ok " + answer->id_token + " " + answer->access_token + " " +
           answer->refresh_token.value_or("(none)");
  }
};

TEST_F(TokenExchange, PostsTheFivePairsAsAFormWithOnlyItsContentType) {
  script(kTokenPath, {200, kTokens});

  // The code holds a slash, plus, space, ampersand and a non-ASCII letter. A space is encoded as
  // '+', and the others as percent escapes of their UTF-8 bytes.
  EXPECT_EQ(exchange("c0de/+ &é"), "ok i.d.t a r");

  const auto seen = requests(kTokenPath);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].url, "/oauth2/token");
  // The five pairs appear in a fixed order, with redirect_uri encoded the same way as the code.
  EXPECT_EQ(seen[0].body, "grant_type=authorization_code&client_id=" + config().client_id +
                              "&redirect_uri=zanto-desktop%3A%2F%2Fauth%2Fcallback"
                              "&code=c0de%2F%2B+%26%C3%A9&code_verifier=" +
                              kVerifier);
  // Besides the content type, only what HTTP itself needs: no secret, no authorization.
  std::set<std::string> names;
  for (const auto& [name, value] : seen[0].headers) {
    std::string lower = name;
    // Header names are lowercased before comparing, since HTTP names are case-insensitive.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    names.insert(lower);
    if (lower == "content-type") {
      EXPECT_EQ(value, "application/x-www-form-urlencoded");
    }
  }
  // Exactly these four names; any further header fails the test.
  EXPECT_EQ(names, (std::set<std::string>{"host", "accept", "content-type", "content-length"}));
}

TEST_F(TokenExchange, AnswersEachStatusAndBodyWithItsMessage) {
  const std::string not_accepted = "Sign-in was not accepted. Please start again.";
  const std::string invalid = "Sign-in returned an invalid response";
  // Any 2xx is accepted (299 passes). 3xx, 4xx and 5xx all give the not-accepted message whatever
  // the body. An absent or null refresh token gives none, but an empty string stays empty.
  const std::vector<ScriptedCase> cases = {
      {200, kTokens, "", "ok i.d.t a r"},
      {299, kTokens, "", "ok i.d.t a r"},
      {200, R"({"id_token":"i","access_token":"a"})", "", "ok i a (none)"},
      {200, R"({"id_token":"i","access_token":"a","refresh_token":null})", "", "ok i a (none)"},
      {200, R"({"id_token":"i","access_token":"a","refresh_token":""})", "", "ok i a "},
      {400, R"({"error":"invalid_grant"})", "", not_accepted},
      {401, kTokens, "", not_accepted},
      {500, kTokens, "", not_accepted},
      {302, kTokens, "/oauth2/elsewhere", not_accepted},
      {307, kTokens, "https://auth.zanto.test/oauth2/token", not_accepted},
      {200, R"({"id_token":"i","id_token":"j","access_token":"a"})", "", invalid},
      {200, R"({"access_token":"a"})", "", invalid},
      {200, R"({"id_token":1,"access_token":"a"})", "", invalid},
      {200, R"({"id_token":"i","access_token":"a","refresh_token":7})", "", invalid},
      {200, "not json", "", invalid},
      {200, "", "", invalid},
      {200, kTokens + " trailing", "", invalid},
      // Far beyond any token answer: not read in full.
      {200, std::string(300 * 1024, ' ') + kTokens, "", invalid},
  };
  for (const auto& c : cases) {
    // Each case replaces the scripted answer, then makes exactly one exchange.
    script(kTokenPath, {c.status, c.body, c.location});
    EXPECT_EQ(exchange(), c.expected) << c.status << " " << c.body.substr(0, 80);
  }
  // Redirects were handed back, never followed.
  EXPECT_TRUE(requests("/oauth2/elsewhere").empty());
  // One request per case: no retries, and no redirect followed.
  EXPECT_EQ(requests(kTokenPath).size(), cases.size());
}

TEST_F(TokenExchange, ARefusalsBodyIsNotReadAndABrokenBodyIsAnInvalidResponse) {
  using BodyEnd = test::ScriptedAnswer::BodyEnd;
  const std::string not_accepted = "Sign-in was not accepted. Please start again.";
  const std::string invalid = "Sign-in returned an invalid response";
  const std::string huge = std::string(300 * 1024, ' ') + kTokens;
  // Stall and Cut make a body that never finishes or breaks off. Refusals still come from the
  // status, while a 2xx body that cannot be read in full is invalid.
  const std::vector<BodyEndCase> cases = {
      // Refusals: whatever their body does, the status decides.
      {400, huge, BodyEnd::Whole, not_accepted},
      {500, huge, BodyEnd::Whole, not_accepted},
      {302, huge, BodyEnd::Whole, not_accepted},
      {401, kTokens, BodyEnd::Stall, not_accepted},
      {503, kTokens, BodyEnd::Cut, not_accepted},
      // An accepted answer whose body cannot be read in full did answer.
      {200, kTokens, BodyEnd::Cut, invalid},
      {200, kTokens, BodyEnd::Stall, invalid},
  };
  // expect_each runs every case through the given service and compares the returned text.
  expect_each(kTokenPath, cases, [&](const AuthService& service) {
    const auto exchanged = exchange_code(service, config(), "c", kVerifier);
    return exchanged ? std::string("ok") : exchanged.error();
  });
}

TEST_F(TokenExchange, NoAnswerIsAConnectionProblem) {
  const std::string message = "Sign-in could not connect. Check your connection and try again.";
  // Nothing listens where the domain leads.
  const auto closed = test::closed_local_port();
  ASSERT_TRUE(closed) << closed.error();
  auto overrides = fixture_->transport_overrides();
  // Every host-port mapping is pointed at the closed port, so each connection attempt is refused.
  for (auto& mapping : overrides.host_port_mappings)
    mapping.port = *closed;
  auto refused = AuthService::create(overrides);
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(exchange_code(**refused, config(), "c", kVerifier).error(), message);

  // The answer takes longer than the client's deadline (shortened here from 20 seconds).
  script(kTokenPath, {200, kTokens, "", std::chrono::seconds(30)});
  // impatient_service gives up before the 30-second delay, so the answer never arrives.
  const auto impatient = impatient_service();
  ASSERT_TRUE(impatient);
  EXPECT_EQ(exchange_code(*impatient, config(), "c", kVerifier).error(), message);

  // A certificate the client does not trust.
  auto untrusting = AuthService::over(fw::http::Client::create(
      AuthService::http_settings(),
      {.host_mappings = {},
       .host_port_mappings = fixture_->transport_overrides().host_port_mappings,
       .extra_ca_file = std::nullopt}));
  // Built with the fixture's port mappings but without its extra CA file. It reaches the server
  // but rejects its certificate.
  ASSERT_TRUE(untrusting) << untrusting.error();
  EXPECT_EQ(exchange_code(**untrusting, config(), "c", kVerifier).error(), message);
}

} // namespace
} // namespace zanto::auth
