// Sign-in through the system browser in the running program on the headless backend, against the
// identity-service fixture over HTTPS: from auth_begin_google through the callback link to
// "zanto:auth-tokens" and auth_take_result, and every way it can end otherwise.
#include "framework/url/form_urlencoded.h"
#include "src/auth/app_sign_in_site.h"
#include "src/auth/auth_commands.h"
#include "src/auth/service/complete_sign_in.h"
#include "src/auth/service/pkce.h"
#include "src/auth/service/sign_in_operations.h"
#include "src/base/build_config.h"
#include "tests/integration/support/sign_in_session.h"
#include "tests/support/run_and_capture.h"

#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <thread>

namespace zanto::testing {
namespace {

using namespace std::chrono_literals;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Builds the whole event the page receives when a sign-in ends in failure, so a test can compare
// an entire event, name and message together, with one equality.
fw::Json error_event(const std::string& message) {
  return {{"event", "zanto:auth-error"}, {"payload", message}};
}

// Each test gets its own fixture object, so its SignInSession is created before the test body and
// destroyed after it. The helpers below only wrap that session's identity fixture and page calls.
class SignIn : public ::testing::Test {
protected:
  SignInSession session;

  // A callback for the pending sign-in of `request` carrying `code`.
  static std::string good_link(const AuthorizeRequest& request, const std::string& code = "c1") {
    // The link matches only while `request` is the pending sign-in, because the program compares
    // the link's state with the stored one. Pairs go code first, then state; other tests vary the
    // order and repeat keys to show which shapes are ignored.
    return SignInSession::callback_link({{"code", code}, {"state", request.state}});
  }
  // Signs `claims` with the fixture's key under kid "k1".
  std::string signed_token(const fw::Json& claims, const fw::Json& header = {
                                                       {"alg", "RS256"}, {"typ", "JWT"},
                                                       {"kid", "k1"}}) const {
    // Throwing instead of returning an error stops the test body with the fixture's own message;
    // gtest reports an uncaught exception as a failure of that test.
    auto token = session.identity().sign(header, claims);
    if (!token)
      throw std::runtime_error(token.error());
    return *token;
  }
  std::size_t token_requests() const {
    // Counting requests to the token endpoint is how these tests tell whether an authorization
    // code was exchanged. value() is called directly, so a fixture that cannot list its requests
    // stops the test.
    return session.identity().requests("/oauth2/token").value().size();
  }
  // Calls auth_take_result from the main window. The tests below show that a result is handed out
  // once, and that a later take answers null.
  fw::headless::CallResult take() { return session.call("auth_take_result"); }
};

// Follows one sign-in from begin through the browser's callback, the token exchange, the event to
// the page and the single take, checking each step's output against the previous one.
TEST_F(SignIn, TheWholeRoadFromBeginToTheTokens) {
  // The tests that follow the authorize endpoint or wait for a token request call start_flow
  // first. Those that script the token answer themselves skip it.
  ASSERT_TRUE(session.identity().start_flow(SignInSession::config().issuer));
  const auto request = session.begin("auth_begin_google");

  // The opener got the authorize URL of the configured domain, nine pairs in order.
  EXPECT_EQ(request.url.origin().serialize(), SignInSession::config().domain);
  EXPECT_EQ(request.url.pathname(), "/oauth2/authorize");
  // The nine keys are checked by position, so a reordered or extra parameter fails here, and not
  // only a missing one.
  ASSERT_EQ(request.pairs.size(), 9u);
  const std::vector<std::string> keys = {"client_id", "response_type", "identity_provider",
                                         "redirect_uri", "scope", "state", "nonce",
                                         "code_challenge_method", "code_challenge"};
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(request.pairs[i].first, keys[i]);
  EXPECT_EQ(request.pairs[0].second, SignInSession::config().client_id);
  EXPECT_EQ(request.pairs[2].second, "Google");
  EXPECT_EQ(request.pairs[3].second, "zanto-desktop://auth/callback");
  EXPECT_EQ(request.pairs[4].second, "openid email profile");
  // State and nonce both have a fixed length and are drawn separately, so the check below that
  // they differ catches one value being reused for both.
  EXPECT_EQ(request.state.size(), 43u);
  EXPECT_EQ(request.nonce.size(), 43u);
  EXPECT_NE(request.state, request.nonce);
  // The pending login exists as soon as begin answers, before the browser has done anything.
  EXPECT_TRUE(session.sign_in_pending());

  // The pending login's JSON holds what the URL carries; the challenge is its verifier's S256.
  const auto stored = fw::Json::parse(session.stored_pending_login().value());
  EXPECT_EQ(stored["state"], request.state);
  EXPECT_EQ(stored["nonce"], request.nonce);
  // Recomputing the challenge from the stored verifier ties the URL to the saved record. A
  // verifier saved but not used for the challenge, or the reverse, fails here.
  EXPECT_EQ(auth::pkce_challenge(stored["verifier"].get<std::string>()), request.code_challenge);

  // The browser follows the authorize endpoint back to the program.
  const std::string link = session.follow_authorize(request);
  // The prefix check also fixes the order: code must be the first query pair of the callback.
  EXPECT_TRUE(link.starts_with("zanto-desktop://auth/callback?code=")) << link;
  // deliver takes a list of links. The later tests use one list to send copies and floods in a
  // single hand-over.
  session.deliver({link});

  // Without an index this waits for the first auth event. The numbered calls further down wait for
  // the event at that zero-based position in the session's list.
  const auto event = session.wait_for_auth_event();
  ASSERT_TRUE(event);
  const auto issued = session.identity().issued().value();
  ASSERT_EQ(issued.size(), 1u);
  // The expected payload is built from what the fixture says it issued, so it holds whatever
  // tokens the identity fixture made for this flow.
  const fw::Json tokens = {{"idToken", issued[0]["id_token"]},
                           {"accessToken", issued[0]["access_token"]},
                           {"refreshToken", issued[0]["refresh_token"]}};
  EXPECT_EQ(*event, (fw::Json{{"event", "zanto:auth-tokens"}, {"payload", tokens}}));
  // Comparing the dumped text adds the order of the keys to the check, as idToken, accessToken,
  // refreshToken.
  EXPECT_EQ(event->at("payload").dump(), tokens.dump()) << "keys in their order";
  // A completed sign-in also brings the main window up: it ends visible and focused.
  EXPECT_TRUE(session.running().page().window("main").visible);
  EXPECT_TRUE(session.running().page().window("main").focused);

  // The token request: the form of five pairs and no header of ours but its content type.
  const auto token_request = session.identity().requests("/oauth2/token").value().at(0);
  // The form is parsed in order, so index 0 is the first field sent and index 4 the last; the
  // verifier is expected last.
  const auto form = fw::url::parse_form_urlencoded(token_request.body);
  ASSERT_EQ(form.size(), 5u);
  EXPECT_EQ(form[0], (std::pair<std::string, std::string>{"grant_type", "authorization_code"}));
  EXPECT_EQ(form[4].second, stored["verifier"]);

  // Nothing pending any more; the result is taken once.
  EXPECT_FALSE(session.sign_in_pending());
  // The pending login is deleted from the credential store, not only marked as done, so
  // stored_pending_login finds nothing.
  EXPECT_FALSE(session.stored_pending_login());
  const auto taken = take();
  ASSERT_TRUE(taken.ok);
  // The first take returns the tokens wrapped with kind "tokens". The second returns null, which
  // shows the result is removed once it is taken.
  EXPECT_EQ(taken.value.dump(), (fw::Json{{"kind", "tokens"}, {"tokens", tokens}}).dump());
  EXPECT_TRUE(take().value.is_null());
}

// The callback arrives as the argument of a second process. It exits 0, and the event is raised by
// the session's running program, so the link was handed over to it.
TEST_F(SignIn, ASecondLaunchHandsTheCallbackToTheRunningProgram) {
  ASSERT_TRUE(session.identity().start_flow(SignInSession::config().issuer));
  const auto request = session.begin("auth_begin_apple");
  // The provider chosen by the command ends up as the third authorize pair: this command sends
  // "SignInWithApple".
  EXPECT_EQ(request.pairs.at(2).second, "SignInWithApple");
  const auto link = session.follow_authorize(request);

  // run_and_capture waits for the child to exit and keeps its exit code and standard error, which
  // is printed if the exit code is not 0.
  const auto second = test::run_and_capture({ZANTO_HEADLESS_PROGRAM, link});
  EXPECT_EQ(second.exit_code, 0) << second.standard_error;

  const auto event = session.wait_for_auth_event();
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["event"], "zanto:auth-tokens");
}

TEST_F(SignIn, TwoLinksForOneSignInExchangeOneCode) {
  ASSERT_TRUE(session.identity().start_flow(SignInSession::config().issuer));
  const auto request = session.begin();
  const auto link = session.follow_authorize(request);

  // Two copies of one link in the same hand-over: only one may reach the token endpoint.
  session.deliver({link, link});
  ASSERT_TRUE(session.wait_for_auth_event());
  // A third copy, later, is ignored as well: it only brings the window forward.
  ASSERT_TRUE(session.deliver_and_wait_for_main({link}));

  // Three deliveries of the same link led to one exchange and one event, which shows the first
  // completion consumed the pending login.
  EXPECT_EQ(token_requests(), 1u);
  const auto events = session.auth_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event"], "zanto:auth-tokens");
}

// One hand-over carrying ten thousand callback links that are not this sign-in's, and among them
// the browser's own. Each link used to start a task of its own that read the credential store
// under the session lock: the flood filled the run time's workers and queued in front of
// auth_begin and auth_cancel. Now the pending login is read once for the whole batch, the valid
// link still completes, and the page's commands answer while its token request is held open.
TEST_F(SignIn, AFloodOfCallbackLinksCostsAFewStoreReadsAndTheValidOneStillCompletes) {
  // The second argument holds the token answer for three seconds. That gives the test time to call
  // commands while the completion waits.
  ASSERT_TRUE(
      session.identity().start_flow(SignInSession::config().issuer, std::chrono::seconds(3)));
  const auto request = session.begin();
  const auto valid = session.follow_authorize(request);
  std::vector<std::string> arguments = {ZANTO_HEADLESS_PROGRAM};
  // Builds 10,000 decoys. Odd i carry a code and a state that is not this sign-in's: i = 7 gives
  // code "c7", state "bogus-7". Even i carry the right state, an empty code and an extra "n" pair:
  // i = 8 gives n = "8". The valid link goes in right after decoy 7000. Both decoy shapes are
  // among those the next test shows to be ignored.
  for (int i = 0; i < 10000; ++i) {
    const auto n = std::to_string(i);
    arguments.push_back(
        i % 2 ? SignInSession::callback_link({{"code", "c" + n}, {"state", "bogus-" + n}})
              : SignInSession::callback_link({{"state", request.state}, {"code", ""}, {"n", n}}));
    if (i == 7000)
      arguments.push_back(valid);
  }
  auto& page = session.running().page();
  // Taking the counter before the hand-over means the bound below counts only the reads this batch
  // causes.
  const auto reads_before = page.credential_reads();

  // All 10,001 links travel in one argument list of one second process.
  const auto second = test::run_and_capture(arguments);
  ASSERT_EQ(second.exit_code, 0) << second.standard_error;
  // Once the single token request has arrived, the valid link was found among the decoys and its
  // completion is waiting on the held answer.
  ASSERT_TRUE(wait_until([&] { return token_requests() == 1; }));
  // The completion waits on the token endpoint; the page's commands do not wait on it.
  const auto info = session.call("app_info");
  EXPECT_TRUE(info.ok) << info.value.dump();
  // No result can be taken yet, since the completion has not ended.
  EXPECT_TRUE(take().value.is_null());
  EXPECT_TRUE(session.auth_events().empty()) << "the token request was still held";

  const auto event = session.wait_for_auth_event();
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["event"], "zanto:auth-tokens");
  // A read for the batch, one for the completion, one for the links behind it.
  EXPECT_LE(page.credential_reads() - reads_before, 5u);
  EXPECT_EQ(token_requests(), 1u);
  EXPECT_EQ(session.auth_events().size(), 1u);
}

// Each link below differs from a valid callback in one way: a wrong state, an error with a wrong
// state, an empty or missing code, a repeated state, a repeated unrelated key, a trailing '#', a
// port, or user info in the host. None of them may end or use the pending sign-in.
TEST_F(SignIn, LinksThatAreNotThisSignInsCallbackAreIgnoredAndThePendingLoginStays) {
  const auto request = session.begin();
  const std::vector<std::string> ignored = {
      SignInSession::callback_link({{"code", "c"}, {"state", "wrong"}}),
      SignInSession::callback_link({{"error", "access_denied"}, {"state", "wrong"}}),
      SignInSession::callback_link({{"code", ""}, {"state", request.state}}),
      SignInSession::callback_link({{"state", request.state}}),
      SignInSession::callback_link(
          {{"state", request.state}, {"code", "c"}, {"state", request.state}}),
      SignInSession::callback_link({{"x", "1"}, {"code", "c"}, {"x", "1"}, {"state", request.state}}),
      good_link(request) + "#",
      "zanto-desktop://auth:1/callback?code=c&state=" + request.state,
      "zanto-desktop://user@auth/callback?code=c&state=" + request.state,
  };
  // Each link is delivered on its own and awaited through the main window, and after each the same
  // sign-in is still pending.
  for (const auto& link : ignored) {
    ASSERT_TRUE(session.deliver_and_wait_for_main({link})) << link;
    EXPECT_TRUE(session.sign_in_pending()) << link;
  }
  // Not routed to sign-in at all.
  session.deliver({"zanto-desktop://auth/callback/?code=c&state=" + request.state,
                   "zanto-desktop://AUTH/callback?code=c&state=" + request.state});

  // Neither group of links raised an event, left a result to take or reached the token endpoint.
  EXPECT_TRUE(session.auth_events().empty());
  EXPECT_TRUE(take().value.is_null());
  EXPECT_EQ(token_requests(), 0u);
  EXPECT_TRUE(session.sign_in_pending());
}

// Before any begin, and again after a cancel, even a link carrying the cancelled request's real
// state is ignored.
TEST_F(SignIn, WithNothingPendingEveryLinkIsIgnored) {
  ASSERT_TRUE(session.deliver_and_wait_for_main(
      {SignInSession::callback_link({{"code", "c"}, {"state", "s"}})}));
  const auto request = session.begin();
  // Cancel removes the pending login, so the next link's state has nothing to match.
  ASSERT_TRUE(session.call("auth_cancel").ok);
  ASSERT_TRUE(session.deliver_and_wait_for_main({good_link(request)}));
  EXPECT_TRUE(session.auth_events().empty());
  EXPECT_EQ(token_requests(), 0u);
}

// The limit is 600 seconds on the wall clock: 599 is accepted, 600 is expired, and a clock behind
// the begin's reading counts as expired too.
TEST_F(SignIn, CallbackAgeIsAcceptedAt599SecondsAndExpiredAt600) {
  // The nonce "unused" matches no sign-in, so this first completion ends in an error. The first
  // part of the test checks only that the token endpoint was reached at all.
  session.serve_tokens(signed_token(SignInSession::good_claims("unused")));
  auto request = session.begin();
  // system_offset_seconds moves the wall clock the program reads. It is set after begin, so begin
  // saved the unshifted time.
  session.clocks().system_offset_seconds = 599;
  // The age counts from the begin's own clock reading; 599 seconds on is still in time.
  const auto accepted_at = fw::Json::parse(session.stored_pending_login().value())["created_at"];
  session.deliver({good_link(request)});
  ASSERT_TRUE(session.wait_for_auth_event());
  EXPECT_EQ(token_requests(), 1u) << "created_at " << accepted_at;

  session.clocks().system_offset_seconds = 0;
  request = session.begin();
  session.clocks().system_offset_seconds = 600;
  // Once expired, a link with a wrong state ends the sign-in too.
  session.deliver({SignInSession::callback_link({{"code", "c"}, {"state", "wrong"}})});
  // Index 1: the second event of the session, after the first part's error.
  const auto event = session.wait_for_auth_event(1);
  ASSERT_TRUE(event);
  // Expiry is checked before the state: a wrong state alone is ignored elsewhere, but here the
  // sign-in ends with the expiry message.
  EXPECT_EQ(*event, error_event("Sign-in expired. Please start again."));
  EXPECT_FALSE(session.sign_in_pending());
  // Still one request: the expired sign-in never exchanged its code.
  EXPECT_EQ(token_requests(), 1u);

  // A link dated before the sign-in began is expired as well.
  session.clocks().system_offset_seconds = 0;
  request = session.begin();
  session.clocks().system_offset_seconds = -2;
  session.deliver({good_link(request)});
  // Two seconds before the saved time is rejected, so the age must be zero or more as well as
  // under 600.
  ASSERT_EQ(session.wait_for_auth_event(2), error_event("Sign-in expired. Please start again."));
  EXPECT_FALSE(session.sign_in_pending());
}

// An error pair in the callback ends the sign-in even though a code is also present, and the code
// is not exchanged.
TEST_F(SignIn, AnErrorFromTheIdentityServiceEndsTheSignInWithoutATokenRequest) {
  const auto request = session.begin();
  session.deliver({SignInSession::callback_link(
      {{"state", request.state}, {"error", "access_denied"}, {"code", "c"}})});
  ASSERT_EQ(session.wait_for_auth_event(),
            error_event("Sign-in was cancelled or refused. Please try again."));
  EXPECT_FALSE(session.sign_in_pending());
  EXPECT_EQ(token_requests(), 0u);
  const auto taken = take();
  // The failure is kept for the page as kind "error" with the same message as the event.
  EXPECT_EQ(taken.value, (fw::Json{{"kind", "error"},
                                   {"message", "Sign-in was cancelled or refused. Please try again."}}));
}

// Each answer of the two network steps that ends the sign-in, with its message. The pending
// login is gone before the token request, whatever follows.
TEST_F(SignIn, EachFailureOfTheExchangeAndTheTokenCheckReachesTheWebApp) {
  // One case: a label for the trace, a script run against the fresh request before its link is
  // delivered, and the message the sign-in must end with.
  struct Case {
    std::string what;
    std::function<void(const AuthorizeRequest&)> script;
    std::string message;
  };
  const auto& identity = session.identity();
  const auto script = [&](const std::string& path, test::ScriptedAnswer answer) {
    ASSERT_TRUE(identity.script(path, answer));
  };
  // This default header has no "typ", unlike signed_token's. The cases that reach the claim checks
  // show a token without "typ" still passes signature checking.
  const auto tokens_with = [&](const fw::Json& claims, const fw::Json& header = {
                                                           {"alg", "RS256"}, {"kid", "k1"}}) {
    session.serve_tokens(signed_token(claims, header));
  };
  // Starts from the fixture's accepted claims for this nonce and overwrites only the given keys.
  const auto claims_with = [](const std::string& nonce, const fw::Json& changes) {
    fw::Json claims = SignInSession::good_claims(nonce);
    for (const auto& [key, value] : changes.items())
      claims[key] = value;
    return claims;
  };
  // Starts from the accepted claims and removes one, so a case shows what a missing claim alone
  // does.
  const auto claims_without = [](const std::string& nonce, const std::string& name) {
    fw::Json claims = SignInSession::good_claims(nonce);
    claims.erase(name);
    return claims;
  };
  // Two shared messages: not_verified covers signature and standard-claim failures, and
  // not_this_login covers tokens that verify but belong to another use, subject or sign-in.
  const std::string not_verified = "Sign-in token could not be verified";
  const std::string not_this_login = "Sign-in token did not match this login";
  const std::vector<Case> cases = {
      {"no answer",
       [&](const auto&) {
         // drop makes the fixture end the token request without an answer, which is reported as a
         // connection failure.
         test::ScriptedAnswer dropped{200, ""};
         dropped.drop = true;
         script("/oauth2/token", dropped);
       },
       "Sign-in could not connect. Check your connection and try again."},
      {"400", [&](const auto&) { script("/oauth2/token", {400, R"({"error":"invalid_grant"})"}); },
       "Sign-in was not accepted. Please start again."},
      {"redirect not followed",
       [&](const auto&) {
         // A redirect from the token endpoint is not followed: the 302 itself ends the sign-in.
         script("/oauth2/token", {302, "", "https://auth.zanto.test/elsewhere"});
       },
       "Sign-in was not accepted. Please start again."},
      {"not a token answer",
       [&](const auto&) { script("/oauth2/token", {200, R"({"id_token":"a","id_token":"b"})"}); },
       "Sign-in returned an invalid response"},
      {"alg none",
       [&](const AuthorizeRequest& r) {
         // Signed under "alg" none with the fixture's "none" signing: rejected by algorithm before
         // any key is looked up.
         session.serve_tokens(*identity.sign({{"alg", "none"}, {"kid", "k1"}},
                                             SignInSession::good_claims(r.nonce), "none"));
       },
       "Invalid sign-in token algorithm"},
      {"HS256 keyed with the public key",
       [&](const AuthorizeRequest& r) {
         // An HS256 token whose secret is the public key's PEM is rejected by its algorithm, the
         // same as "none".
         session.serve_tokens(*identity.sign({{"alg", "HS256"}, {"kid", "k1"}},
                                             SignInSession::good_claims(r.nonce),
                                             "hs256-public-pem"));
       },
       "Invalid sign-in token algorithm"},
      {"kid missing",
       [&](const AuthorizeRequest& r) {
         // A header without "kid" fails before the key set is consulted.
         tokens_with(SignInSession::good_claims(r.nonce), {{"alg", "RS256"}});
       },
       "Sign-in token key is missing"},
      {"kid of no key",
       [&](const AuthorizeRequest& r) {
         // "K1" differs from the published "k1" only in case, so key lookup is case-sensitive.
         tokens_with(SignInSession::good_claims(r.nonce), {{"alg", "RS256"}, {"kid", "K1"}});
       },
       "Sign-in verification key not found"},
      {"key set 404",
       [&](const AuthorizeRequest& r) {
         tokens_with(SignInSession::good_claims(r.nonce));
         // Fetching the key set fails with a 404, which gives a different message from a key set
         // that loads but holds the wrong shape.
         script(SignInSession::key_set_path(), {404, "{}"});
       },
       "Could not verify sign-in"},
      {"key set not a key set",
       [&](const AuthorizeRequest& r) {
         tokens_with(SignInSession::good_claims(r.nonce));
         // "keys" is an object rather than a list, so the key set is refused as invalid.
         script(SignInSession::key_set_path(), {200, R"({"keys":{}})"});
       },
       "Invalid sign-in verification keys"},
      {"signed by another key",
       [&](const AuthorizeRequest& r) {
         // The header names the real kid "k1", but the signature comes from the fixture's "decoy"
         // key, so only the signature check can catch it.
         session.serve_tokens(*identity.sign({{"alg", "RS256"}, {"kid", "k1"}},
                                             SignInSession::good_claims(r.nonce), "decoy"));
       },
       not_verified},
      {"aud as an array",
       [&](const AuthorizeRequest& r) {
         // An array holding exactly the client id is still refused: the audience must be that
         // single value, not a list.
         tokens_with(claims_with(r.nonce, {{"aud", {SignInSession::config().client_id}}}));
       },
       not_verified},
      {"exp one second past",
       [&](const AuthorizeRequest& r) {
         // An expiry one second before the program's clock is already refused; there is no
         // allowance of a second.
         tokens_with(claims_with(r.nonce, {{"exp", session.clocks().system_now() - 1}}));
       },
       not_verified},
      {"other issuer",
       [&](const AuthorizeRequest& r) {
         // A trailing slash makes the issuer differ from the configured one, and that is enough to
         // refuse the token.
         tokens_with(claims_with(r.nonce, {{"iss", SignInSession::config().issuer + "/"}}));
       },
       not_verified},
      {"token_use missing",
       [&](const AuthorizeRequest& r) { tokens_with(claims_without(r.nonce, "token_use")); },
       not_verified},
      {"claim duplicated",
       [&](const AuthorizeRequest& r) {
         // The raw payload text gets a second "sub" right after its opening brace. The signature
         // covers those exact bytes and is valid, so only a duplicate-claim check refuses it.
         std::string payload = SignInSession::good_claims(r.nonce).dump();
         payload.insert(1, R"("sub":"admin",)");
         session.serve_tokens(*identity.sign({{"alg", "RS256"}, {"kid", "k1"}}, payload));
       },
       not_verified},
      {"token_use access",
       [&](const AuthorizeRequest& r) {
         // A token with token_use "access" passes verification but is refused as not this login's
         // id token.
         tokens_with(claims_with(r.nonce, {{"token_use", "access"}}));
       },
       not_this_login},
      {"empty sub",
       [&](const AuthorizeRequest& r) { tokens_with(claims_with(r.nonce, {{"sub", ""}})); },
       not_this_login},
      {"nonce of another sign-in",
       [&](const AuthorizeRequest&) { tokens_with(SignInSession::good_claims("other")); },
       not_this_login},
      {"nonce missing",
       [&](const AuthorizeRequest& r) { tokens_with(claims_without(r.nonce, "nonce")); },
       not_this_login},
      {"no refresh token",
       [&](const AuthorizeRequest& r) {
         // serve_tokens' second argument is the extra JSON text added to the answer: empty here,
         // so refresh_token is absent.
         session.serve_tokens(signed_token(SignInSession::good_claims(r.nonce)), "");
       },
       "Sign-in returned no refresh credential"},
      {"null refresh token",
       [&](const AuthorizeRequest& r) {
         // A null refresh_token is treated like a missing one, unlike the empty string accepted
         // further down.
         session.serve_tokens(signed_token(SignInSession::good_claims(r.nonce)),
                              R"(,"refresh_token":null)");
       },
       "Sign-in returned no refresh credential"},
  };
  // The session lives through all cases, so events accumulate. index is each case's zero-based
  // event position and, after the increment, the expected count.
  std::size_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto request = session.begin();
    // Whatever the previous case scripted for the key set is served again unless replaced.
    ASSERT_TRUE(identity.script(SignInSession::key_set_path(), {200, *identity.key_set()}));
    c.script(request);
    const auto link = good_link(request);
    session.deliver({link});
    const auto event = session.wait_for_auth_event(index++);
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, error_event(c.message));
    EXPECT_FALSE(session.sign_in_pending());
    // Every failure is also kept for a single take, in the same shape as the event.
    EXPECT_EQ(take().value, (fw::Json{{"kind", "error"}, {"message", c.message}}));
    // The same link again finds nothing pending.
    ASSERT_TRUE(session.deliver_and_wait_for_main({link}));
    EXPECT_EQ(session.auth_events().size(), index);
  }
}

// An empty refresh token is passed on as an empty string; only a missing or null one ends the
// sign-in.
TEST_F(SignIn, AnEmptyRefreshTokenIsATokenLikeAnyOther) {
  const auto request = session.begin();
  const auto id_token = signed_token(SignInSession::good_claims(request.nonce));
  session.serve_tokens(id_token, R"(,"refresh_token":"")");
  session.deliver({good_link(request)});
  const auto event = session.wait_for_auth_event();
  ASSERT_TRUE(event);
  // "access-1" is the access token the fixture's serve_tokens answer carries.
  EXPECT_EQ(*event, (fw::Json{{"event", "zanto:auth-tokens"},
                              {"payload",
                               {{"idToken", id_token},
                                {"accessToken", "access-1"},
                                {"refreshToken", ""}}}}));
}

// Cancel answers at once with null while the token request is held. The completion later ends as
// cancelled, even though the fixture did issue tokens.
TEST_F(SignIn, CancelWhileTheTokenRequestIsHeldOpenEndsWithSignInWasCancelled) {
  ASSERT_TRUE(
      session.identity().start_flow(SignInSession::config().issuer, std::chrono::seconds(3)));
  const auto request = session.begin();
  session.deliver({session.follow_authorize(request)});
  ASSERT_TRUE(wait_until([&] { return token_requests() == 1; }));

  const auto cancelled = session.call("auth_cancel");
  EXPECT_TRUE(cancelled.ok);
  EXPECT_TRUE(cancelled.value.is_null());

  ASSERT_EQ(session.wait_for_auth_event(), error_event("Sign-in was cancelled"));
  // The tokens were obtained, and still not handed on.
  EXPECT_EQ(session.identity().issued().value().size(), 1u);
  EXPECT_EQ(take().value, (fw::Json{{"kind", "error"}, {"message", "Sign-in was cancelled"}}));
}

// A second begin while the first completion waits on its token answer cancels that completion and
// saves a new pending login with a new state.
TEST_F(SignIn, ANewSignInWhileACompletionIsUnderWayCancelsIt) {
  ASSERT_TRUE(
      session.identity().start_flow(SignInSession::config().issuer, std::chrono::seconds(3)));
  const auto first = session.begin();
  session.deliver({session.follow_authorize(first)});
  ASSERT_TRUE(wait_until([&] { return token_requests() == 1; }));
  const auto second = session.begin();
  ASSERT_EQ(session.wait_for_auth_event(), error_event("Sign-in was cancelled"));
  // The new sign-in is pending; the first tab's link no longer matches it.
  EXPECT_TRUE(session.sign_in_pending());
  // The first request's link no longer matches the pending state, so no second event appears.
  ASSERT_TRUE(session.deliver_and_wait_for_main({good_link(first)}));
  EXPECT_EQ(session.auth_events().size(), 1u);
  EXPECT_NE(first.state, second.state);
}

// The begin fails at its save, yet it still cancels the completion already under way.
TEST_F(SignIn, ABeginWhoseSaveFailsStillCancelsACompletionUnderWay) {
  ASSERT_TRUE(
      session.identity().start_flow(SignInSession::config().issuer, std::chrono::seconds(3)));
  const auto first = session.begin();
  session.deliver({session.follow_authorize(first)});
  ASSERT_TRUE(wait_until([&] { return token_requests() == 1; }));
  // Until reset with nullopt, every credential-store operation fails as Unavailable.
  session.running().page().fail_credential_store(fw::CredentialFailure::Unavailable);
  EXPECT_EQ(session.call("auth_begin_google").value,
            "Could not save sign-in in the OS credential store");
  session.running().page().fail_credential_store(std::nullopt);
  ASSERT_EQ(session.wait_for_auth_event(), error_event("Sign-in was cancelled"));
}

// Covers begin, cancel and sign-out when the browser or the credential store fails, plus sign-out
// voiding a pending sign-in.
TEST_F(SignIn, BeginCancelAndSignOutWithTheirStoreAndBrowserFailures) {
  auto& page = session.running().page();
  // Nothing pending: cancel and sign-out succeed.
  EXPECT_TRUE(session.call("auth_cancel").value.is_null());
  EXPECT_TRUE(session.call("auth_sign_out").value.is_null());
  // A second sign-out with nothing to do still succeeds.
  EXPECT_TRUE(session.call("auth_sign_out").ok);

  // The browser cannot be opened: nothing stays pending.
  page.fail_open_url(true);
  auto answer = session.call("auth_begin_google");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Could not open your browser. Please try again.");
  // When the browser cannot open, the guard file is still on disk and nothing is left pending.
  EXPECT_TRUE(std::filesystem::exists(session.guard_file()));
  EXPECT_FALSE(session.sign_in_pending());
  page.fail_open_url(false);

  // The credential store refuses: the save's message, and no browser.
  const auto opened = page.opened_urls().size();
  page.fail_credential_store(fw::CredentialFailure::Unavailable);
  answer = session.call("auth_begin_apple");
  EXPECT_EQ(answer.value, "Could not save sign-in in the OS credential store");
  // The save failed before any URL was opened: the count of opened URLs is unchanged.
  EXPECT_EQ(page.opened_urls().size(), opened);
  answer = session.call("auth_cancel");
  // Cancel needs to remove the entry, so with the store failing it reports the removal failure.
  EXPECT_EQ(answer.value, "Could not remove saved sign-in from the OS credential store");
  page.fail_credential_store(std::nullopt);

  // Sign-out voids a pending sign-in: its link is then ignored.
  const auto request = session.begin();
  EXPECT_TRUE(session.sign_in_pending());
  EXPECT_TRUE(session.call("auth_sign_out").value.is_null());
  EXPECT_FALSE(session.sign_in_pending());
  // After sign-out the sign-in's own valid link finds nothing pending and raises no event.
  ASSERT_TRUE(session.deliver_and_wait_for_main({good_link(request)}));
  EXPECT_TRUE(session.auth_events().empty());
}

// The program's credential store, with a hook that runs inside each removal: a moment inside an
// operation's deletion of the pending login, which no real part lets a test reach.
class RemovalHookedStore final : public fw::CredentialStore {
public:
  // Holds a reference to the wrapped store without owning it; that store must outlive this object.
  // get and set pass straight through.
  RemovalHookedStore(fw::CredentialStore& store, std::function<void()> on_remove)
      : store_(store), on_remove_(std::move(on_remove)) {}
  std::expected<std::vector<std::uint8_t>, fw::CredentialError>
  get(const std::string& service, const std::string& name) override {
    return store_.get(service, name);
  }
  std::expected<void, fw::CredentialError> set(const std::string& service, const std::string& name,
                                               const std::vector<std::uint8_t>& secret) override {
    return store_.set(service, name, secret);
  }
  std::expected<void, fw::CredentialError> remove(const std::string& service,
                                                  const std::string& name) override {
    // The hook runs before the removal is forwarded, that is, while the operation that asked for
    // the removal is still inside its remove call.
    on_remove_();
    return store_.remove(service, name);
  }

private:
  fw::CredentialStore& store_;
  std::function<void()> on_remove_;
};

// For both sign-out and cancel, a thread started inside the removal tries to take the session
// lock. join makes that attempt finish before the removal goes on.
TEST_F(SignIn, NoCompletionCanSlipBetweenTheCounterStepAndTheDeletion) {
  ASSERT_TRUE(session.identity().start_flow(SignInSession::config().issuer));
  auto app = session.running().app();
  auto& service = app.state<auth::AuthService>();
  for (const std::string operation : {"sign-out", "cancel"}) {
    SCOPED_TRACE(operation);
    const auto link = session.follow_authorize(session.begin());
    // Were the session lock free while the operation removes the pending login, a completion
    // could take the pending login after the counter step and deliver tokens after the answer.
    bool lock_free_while_removing = false;
    RemovalHookedStore hooked(app.credential_store(), [&] {
      std::thread([&] {
        lock_free_while_removing = service.try_lock_session().has_value();
      }).join();
    });
    // Only this copy of the site uses the hooked store, so the hook fires just for the operation
    // below.
    auto site = app_sign_in_site(app);
    site.credentials = &hooked;
    const auto answer = operation == "sign-out" ? auth::sign_out(service, site)
                                                : auth::cancel_sign_in(service, site);
    EXPECT_TRUE(answer) << answer.error();
    EXPECT_FALSE(lock_free_while_removing);
    // Afterwards the link finds nothing pending.
    EXPECT_EQ(auth::complete_sign_in(service, app_sign_in_site(app), link),
              auth::SignInCompletion(auth::SignInIgnored{}));
  }
  // No code was ever exchanged, since no link was delivered through the running program.
  EXPECT_TRUE(session.identity().issued().value().empty()) << "no code was exchanged";
}

// finish_sign_in passes the end of a verified sign-in to its callback. A thread started inside
// that callback tests whether the session lock is free at that moment.
TEST_F(SignIn, AVerifiedSignInIsHandedOnUnderTheSessionLockSoNoSignOutCanComeBetween) {
  ASSERT_TRUE(session.identity().start_flow(SignInSession::config().issuer));
  auto app = session.running().app();
  auto& service = app.state<auth::AuthService>();
  const auto site = app_sign_in_site(app);
  // Whether a sign-out could take the lock while the result is being handed on, and what it got.
  const auto hand_on = [&](const auth::VerifiedSignIn& verified) {
    // Left empty if the callback never runs, so the check below fails in that case as well as when
    // the lock was free.
    std::optional<bool> lock_free_while_delivering;
    auth::SignInCompletion delivered = auth::SignInIgnored{};
    auth::finish_sign_in(service, verified, [&](const auth::SignInCompletion& end) {
      delivered = end;
      std::thread([&] {
        lock_free_while_delivering = service.try_lock_session().has_value();
      }).join();
    });
    EXPECT_EQ(lock_free_while_delivering, false);
    return delivered;
  };

  // verify_sign_in carries out the exchange and the checks and returns the verified sign-in
  // without handing it on; finish_sign_in does that part.
  auto verified = auth::verify_sign_in(service, site, session.follow_authorize(session.begin()));
  ASSERT_TRUE(std::holds_alternative<auth::VerifiedSignIn>(verified));
  EXPECT_TRUE(std::holds_alternative<auth::AuthTokens>(
      hand_on(std::get<auth::VerifiedSignIn>(verified))));

  // A sign-out that got the lock first ends the same kind of sign-in as cancelled.
  verified = auth::verify_sign_in(service, site, session.follow_authorize(session.begin()));
  ASSERT_TRUE(std::holds_alternative<auth::VerifiedSignIn>(verified));
  // A sign-out between verification and hand-on turns the verified result into "Sign-in was
  // cancelled".
  ASSERT_TRUE(auth::sign_out(service, site));
  EXPECT_EQ(hand_on(std::get<auth::VerifiedSignIn>(verified)),
            auth::SignInCompletion(auth::SignInFailure{"Sign-in was cancelled"}));
}

TEST_F(SignIn, TheCommandsAnswerOnlyTheWebAppInWindowMain) {
  const auto request = session.begin();
  auto& page = session.running().page();
  const auto opened = page.opened_urls().size();
  page.force_url("main", "app://localhost/index.html");
  for (const std::string command :
       {"auth_begin_google", "auth_begin_apple", "auth_cancel", "auth_sign_out",
        "auth_take_result"}) {
    const auto answer = session.call(command);
    EXPECT_FALSE(answer.ok) << command;
    EXPECT_EQ(answer.value, "Native commands are available only to Zanto") << command;
  }
  // A sender whose URL the backend could not tell.
  page.force_url("main", SignInSession::app_origin_url("/inbox"));
  const auto app = session.running().app();
  // A calling window whose URL is unknown gets "Window unavailable" instead of being treated as
  // the web app.
  const auto untold = auth_cancel(fw::CallingWindow(app, "main", std::nullopt), app,
                                  app.state<auth::AuthService>());
  ASSERT_FALSE(untold);
  EXPECT_EQ(untold.error().message, "Window unavailable");
  // Nothing changed: the same sign-in is pending and no browser was opened.
  EXPECT_EQ(page.opened_urls().size(), opened);
  EXPECT_EQ(fw::Json::parse(session.stored_pending_login().value())["state"], request.state);
  EXPECT_TRUE(session.sign_in_pending());
}

// The result is kept for fewer than 600 seconds of the monotonic clock, counted from when it was
// stored. A take refused by the window check does not consume it.
TEST_F(SignIn, TheResultIsTakenWithin600SecondsOfTheMonotonicClockAndSurvivesARefusedTake) {
  const auto request = session.begin();
  session.deliver(
      {SignInSession::callback_link({{"state", request.state}, {"error", "access_denied"}})});
  ASSERT_TRUE(session.wait_for_auth_event());
  const fw::Json refused = {{"kind", "error"},
                            {"message", "Sign-in was cancelled or refused. Please try again."}};

  // A take the guard refuses leaves the entry for the web app.
  auto& page = session.running().page();
  // A take from an outside URL is refused. show_web_app then restores the web app's URL for the
  // takes that follow.
  page.force_url("main", "https://outside.example/");
  EXPECT_FALSE(session.call("auth_take_result").ok);
  session.show_web_app();

  // 599 seconds on, the kept failure is still returned.
  session.clocks().monotonic_offset_seconds = 599;
  EXPECT_EQ(take().value, refused);

  const auto again = session.begin();
  session.clocks().monotonic_offset_seconds = 0;
  session.deliver(
      {SignInSession::callback_link({{"state", again.state}, {"error", "access_denied"}})});
  ASSERT_TRUE(session.wait_for_auth_event(1));
  // At 600 seconds nothing is returned, and setting the clock back to 0 does not bring it back, so
  // the entry was discarded.
  session.clocks().monotonic_offset_seconds = 600;
  EXPECT_TRUE(take().value.is_null());
  session.clocks().monotonic_offset_seconds = 0;
  EXPECT_TRUE(take().value.is_null());
}

// Each failure before the token exchange either keeps the pending login for a later try or reports
// without touching it.
TEST_F(SignIn, FailuresBeforeTheExchangeKeepOrLeaveThePendingLoginAsTheyShould) {
  auto& page = session.running().page();
  const auto request = session.begin();

  // The credential store cannot be read: reported, and the pending login stays.
  page.fail_credential_store(fw::CredentialFailure::Unavailable);
  session.deliver({good_link(request)});
  ASSERT_EQ(session.wait_for_auth_event(),
            error_event("Allow Zanto to access its OS credential store, then try again"));
  page.fail_credential_store(std::nullopt);
  EXPECT_TRUE(session.sign_in_pending());

  // The guard cannot be written before removing it: reported; the code is not exchanged.
  const auto folder = session.guard_file().parent_path();
  std::filesystem::remove_all(folder);
  { std::ofstream(folder.string()) << "in the way"; }
  session.deliver({good_link(request)});
  ASSERT_EQ(session.wait_for_auth_event(1), error_event("Could not protect local sign-out state"));
  EXPECT_EQ(token_requests(), 0u);
  // Removes the blocking file so the later steps find the folder path free.
  std::filesystem::remove(folder);

  // A configuration that is refused answers its message and touches nothing.
  auto site = app_sign_in_site(session.running().app());
  // The configuration loader's message becomes the failure itself, and the pending login is still
  // stored afterwards.
  site.load_config = [] {
    return std::expected<auth::AuthConfig, std::string>(
        std::unexpected("Desktop sign-in needs a configured Cognito app client"));
  };
  const auto completion = auth::complete_sign_in(
      session.running().app().state<auth::AuthService>(), site, good_link(request));
  EXPECT_EQ(completion, auth::SignInCompletion(auth::SignInFailure{
                            "Desktop sign-in needs a configured Cognito app client"}));
  EXPECT_TRUE(session.stored_pending_login());

  // Before the setup step has resolved the guards folder nothing can be read.
  site = app_sign_in_site(session.running().app());
  // An empty guards folder makes completion fail before anything is read.
  site.guards_folder.clear();
  EXPECT_EQ(auth::complete_sign_in(session.running().app().state<auth::AuthService>(), site,
                                   good_link(request)),
            auth::SignInCompletion(auth::SignInFailure{"Local credential guard is unavailable"}));

  // A stored entry that is not a pending login is reported and left where it is.
  const std::vector<std::uint8_t> garbage = {'{', '}'};
  ASSERT_TRUE(session.running().app().credential_store().set(SignInSession::credential_service(),
                                                             "pending-login", garbage));
  session.deliver({good_link(request)});
  ASSERT_EQ(session.wait_for_auth_event(2), error_event("Stored sign-in data could not be read"));
  EXPECT_EQ(session.stored_pending_login(), "{}");
  EXPECT_EQ(token_requests(), 0u);
}

// A separate service whose session lock is broken answers every operation with "Session
// unavailable". It shares the running app's store through the site, so the unchanged entry shows
// none of the operations wrote to it.
TEST_F(SignIn, ABrokenSessionLockAnswersSessionUnavailableAndChangesNothing) {
  auto service = auth::AuthService::create();
  ASSERT_TRUE(service);
  // A holder that fails while holding the lock breaks it for good.
  try {
    // The lock is held when the exception leaves the block; the comment above says this breaks the
    // lock for good.
    auto lock = (*service)->lock_session();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  const auto request = session.begin();
  const auto stored = session.stored_pending_login();
  const auto site = app_sign_in_site(session.running().app());
  for (const auto& answer : {auth::begin_sign_in(**service, site, auth::SignInProvider::Google),
                             auth::cancel_sign_in(**service, site), auth::sign_out(**service, site)})
    EXPECT_EQ(answer, std::unexpected(std::string("Session unavailable")));
  EXPECT_EQ(auth::complete_sign_in(**service, site, good_link(request)),
            auth::SignInCompletion(auth::SignInFailure{"Session unavailable"}));
  EXPECT_EQ(session.stored_pending_login(), stored);
  EXPECT_TRUE(session.sign_in_pending());
}

// Startup with a CA file path that does not exist must end with exit code 101 and exactly that one
// line on standard error.
TEST(SignInStartup, AnHttpClientThatCannotBeBuiltEndsStartUpWithItsMessage) {
  auto folders = test::TempDir::create().value();
  // The XDG folders point into a temporary folder, so this run of the program uses no existing
  // user data.
  const auto outcome = test::run_and_capture(
      {ZANTO_HEADLESS_PROGRAM},
      {{"XDG_RUNTIME_DIR", folders.path().string()},
       {"XDG_DATA_HOME", (folders.path() / "data").string()},
       {"XDG_CONFIG_HOME", (folders.path() / "config").string()},
       {"ZANTO_TEST_IDENTITY_CA", (folders.path() / "missing-ca.pem").string()}});
  EXPECT_EQ(outcome.exit_code, 101);
  EXPECT_EQ(outcome.standard_error,
            "HTTP client: CA file not found: " + (folders.path() / "missing-ca.pem").string() +
                "\n");
}

} // namespace
} // namespace zanto::testing
