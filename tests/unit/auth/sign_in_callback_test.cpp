// The callback link's checks against the pending login, in their order.
#include "src/auth/service/sign_in_callback.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zanto::auth {
namespace {

// A 43-character state; the near-miss cases trim or extend it by one character.
const std::string kState = "Jq3mVvWcW1f8o3xY2bK6yH4nT0pZ9aL5sD7gE1rU2iO";
// outcome's default now is five seconds after this, inside the accepted window.
constexpr std::uint64_t kCreatedAt = 1'800'000'000;
// Positional order is state, nonce, verifier, created_at.
const PendingLogin kLogin{kState, "nonce", "verifier", kCreatedAt};
const std::string kBase = "zanto-desktop://auth/callback";

std::string with_query(const std::string& query) {
  return kBase + "?" + query;
}
const std::string kGood = with_query("code=abc&state=" + kState);

// "code:VALUE", "expired", "refused" or "invalid:MESSAGE".
std::string outcome(const std::string& link, std::uint64_t now = kCreatedAt + 5) {
  // The code, or any of the three error alternatives, is flattened into one string so each case is
  // a single comparison.
  const auto code = parse_sign_in_callback(link, kLogin, now);
  if (code)
    return "code:" + *code;
  if (std::holds_alternative<CallbackExpired>(code.error()))
    return "expired";
  if (std::holds_alternative<CallbackRefused>(code.error()))
    return "refused";
  // Only CallbackInvalid carries a message; std::get relies on the other two having been ruled out
  // above.
  return "invalid:" + std::get<CallbackInvalid>(code.error()).message;
}

struct Case {
  std::string link;
  std::string expected;
};

// A link failing several checks reports the earliest one. For example "code=a&code=b&state=wrong"
// reports the duplicate, not the state.
TEST(ParseSignInCallback, ChecksShapeThenQueryThenStateThenErrorThenCode) {
  const std::string unexpected = "invalid:Unexpected sign-in callback";
  // The cases show these rules. The scheme is matched case-insensitively, but host and path must
  // match exactly, unescaped and with no slash, port, userinfo or fragment. Keys are compared
  // after decoding. A missing query or state is a state mismatch. Any error key, even empty or
  // valueless, refuses before the code is read.
  const std::vector<Case> cases = {
      {kGood, "code:abc"},
      // Decoding: "+" is a space, escapes are decoded, other keys are ignored.
      {with_query("x=1&code=a%2Fb+c&state=" + kState), "code:a/b c"},
      {"ZANTO-DESKTOP://auth/callback?code=abc&state=" + kState, "code:abc"},
      {"not a url", "invalid:Invalid sign-in callback"},
      {"", "invalid:Invalid sign-in callback"},
      {"zanto-desktop://auth/callback/?code=abc&state=" + kState, unexpected},
      {"zanto-desktop://AUTH/callback?code=abc&state=" + kState, unexpected},
      {"zanto-desktop://au%74h/callback?code=abc&state=" + kState, unexpected},
      {"zanto-desktop://auth/Callback?code=abc&state=" + kState, unexpected},
      {"zanto-desktop://auth:443/callback?code=abc&state=" + kState, unexpected},
      {"zanto-desktop://user@auth/callback?code=abc&state=" + kState, unexpected},
      {"zanto-desktop://:pw@auth/callback?code=abc&state=" + kState, unexpected},
      {kGood + "#", unexpected},
      {kGood + "#frag", unexpected},
      {"other-scheme://auth/callback?code=abc&state=" + kState, unexpected},
      {"https://auth/callback?code=abc&state=" + kState, unexpected},
      {"zanto-desktop:auth/callback?code=abc&state=" + kState, unexpected},
      // Every repeated key, an unread one and an equal value included, before the state.
      {with_query("state=" + kState + "&code=abc&state=" + kState),
       "invalid:Duplicate sign-in callback parameter"},
      {with_query("x=1&code=abc&x=1&state=" + kState),
       "invalid:Duplicate sign-in callback parameter"},
      {with_query("code=a&code=b&state=wrong"), "invalid:Duplicate sign-in callback parameter"},
      {with_query("co%64e=a&code=b&state=" + kState),
       "invalid:Duplicate sign-in callback parameter"},
      {kBase, "invalid:Sign-in state did not match"},
      {kBase + "?", "invalid:Sign-in state did not match"},
      {with_query("code=abc"), "invalid:Sign-in state did not match"},
      {with_query("code=abc&state=" + kState.substr(1)), "invalid:Sign-in state did not match"},
      {with_query("code=abc&state=" + kState + "x"), "invalid:Sign-in state did not match"},
      // A wrong state with an error is ignored, not refused.
      {with_query("error=access_denied&state=wrong"), "invalid:Sign-in state did not match"},
      {with_query("error=access_denied&state=" + kState), "refused"},
      {with_query("error=&state=" + kState), "refused"},
      {with_query("error&code=abc&state=" + kState), "refused"},
      {with_query("state=" + kState), "invalid:Sign-in code was missing"},
      {with_query("code=&state=" + kState), "invalid:Sign-in code was missing"},
      {with_query("code&state=" + kState), "invalid:Sign-in code was missing"},
  };
  // The link is printed on failure so the broken case is named.
  for (const auto& [link, expected] : cases)
    EXPECT_EQ(outcome(link), expected) << link;
}

// A link is accepted while now is in [created_at, created_at + 600). A now earlier than created_at
// also counts as expired.
TEST(ParseSignInCallback, AcceptsALinkForLessThanSixHundredSecondsAfterTheSignInBegan) {
  EXPECT_EQ(outcome(kGood, kCreatedAt), "code:abc");
  EXPECT_EQ(outcome(kGood, kCreatedAt + 599), "code:abc");
  EXPECT_EQ(outcome(kGood, kCreatedAt + 600), "expired");
  EXPECT_EQ(outcome(kGood, kCreatedAt - 1), "expired");
  EXPECT_EQ(outcome(kGood, 0), "expired");
}

// A late link with a wrong state, a duplicate or a missing code reports expired. Shape faults
// still report an unexpected callback.
TEST(ParseSignInCallback, AgeIsCheckedAfterTheShapeAndBeforeTheQuery) {
  const std::uint64_t late = kCreatedAt + 600;
  const std::vector<Case> cases = {
      {with_query("code=abc&state=wrong"), "expired"},
      {with_query("state=" + kState + "&state=" + kState), "expired"},
      {with_query("state=" + kState), "expired"},
      {"zanto-desktop://auth/signout?code=abc&state=" + kState,
       "invalid:Unexpected sign-in callback"},
      {"zanto-desktop://auth:1/callback?code=abc&state=" + kState,
       "invalid:Unexpected sign-in callback"},
      {kGood + "#", "invalid:Unexpected sign-in callback"},
  };
  for (const auto& [link, expected] : cases)
    EXPECT_EQ(outcome(link, late), expected) << link;
}

// Expired and refused map to fixed sentences; invalid passes its carried message through
// unchanged.
TEST(CallbackErrorMessage, GivesTheTwoSentencesOrTheCarriedText) {
  EXPECT_EQ(callback_error_message(CallbackExpired{}), "Sign-in expired. Please start again.");
  EXPECT_EQ(callback_error_message(CallbackRefused{}),
            "Sign-in was cancelled or refused. Please try again.");
  EXPECT_EQ(callback_error_message(CallbackInvalid{"Sign-in code was missing"}),
            "Sign-in code was missing");
}

} // namespace
} // namespace zanto::auth
