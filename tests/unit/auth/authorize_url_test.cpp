// The authorize URL: nine form-encoded pairs in a fixed order on the hosted sign-in domain.
#include "framework/url/form_urlencoded.h"
#include "framework/url/url.h"
#include "src/auth/service/authorize_url.h"
#include "src/auth/service/pkce.h"

#include <gtest/gtest.h>

namespace zanto::auth {
namespace {

// State, nonce and PKCE code verifier; the first test's expected code_challenge is the S256
// challenge of this verifier.
const PendingLogin kLogin{"state-value", "nonce-value",
                          "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", 1};

// /oauth2/authorize goes after the domain and the pairs come in this fixed order. The redirect URI
// is percent-encoded, and the spaces in scope become +.
TEST(BuildAuthorizeUrl, WritesTheNinePairsInOrderWithFormEncoding) {
  const auto url = build_authorize_url("https://auth.zanto.io", "client1",
                                       "zanto-desktop://auth/callback", SignInProvider::Google,
                                       kLogin);
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url, "https://auth.zanto.io/oauth2/authorize?client_id=client1&response_type=code"
                  "&identity_provider=Google"
                  "&redirect_uri=zanto-desktop%3A%2F%2Fauth%2Fcallback"
                  "&scope=openid+email+profile&state=state-value&nonce=nonce-value"
                  "&code_challenge_method=S256"
                  "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// Both URLs are parsed back: the port stays in the host text, and each query holds nine pairs.
TEST(BuildAuthorizeUrl, ProvidersDifferOnlyInTheIdentityProvider) {
  const auto google = build_authorize_url("https://auth.zanto.io:8443", "c", "r",
                                          SignInProvider::Google, kLogin);
  const auto apple = build_authorize_url("https://auth.zanto.io:8443", "c", "r",
                                         SignInProvider::Apple, kLogin);
  ASSERT_TRUE(google && apple);
  const auto google_url = fw::url::parse(*google);
  const auto apple_url = fw::url::parse(*apple);
  ASSERT_TRUE(google_url && apple_url);
  EXPECT_EQ(google_url->host_text(), "auth.zanto.io:8443");
  auto google_pairs = fw::url::parse_form_urlencoded(*google_url->query());
  auto apple_pairs = fw::url::parse_form_urlencoded(*apple_url->query());
  ASSERT_EQ(google_pairs.size(), 9u);
  ASSERT_EQ(apple_pairs.size(), 9u);
  EXPECT_EQ(google_pairs[2], (std::pair<std::string, std::string>{"identity_provider", "Google"}));
  EXPECT_EQ(apple_pairs[2],
            (std::pair<std::string, std::string>{"identity_provider", "SignInWithApple"}));
  // After the Google identity_provider pair is copied into the Apple list the lists are equal, so
  // index 2 is the only difference.
  apple_pairs[2] = google_pairs[2];
  EXPECT_EQ(apple_pairs, google_pairs);
}

// A space becomes +, & and = are escaped, and each byte of a UTF-8 character is percent-encoded.
TEST(BuildAuthorizeUrl, ValuesNeedingEscapesAreEscaped) {
  const PendingLogin login{"a b&c=d", "\xC3\xA9", "v", 1};
  const auto url = build_authorize_url("https://auth.zanto.io", "c", "r", SignInProvider::Apple,
                                       login);
  ASSERT_TRUE(url);
  EXPECT_NE(url->find("&state=a+b%26c%3Dd&nonce=%C3%A9&"), std::string::npos) << *url;
}

// Any domain the URL parser refuses, including empty text and a host with a space, gives "Invalid
// OAuth domain".
TEST(BuildAuthorizeUrl, ADomainThatDoesNotParseIsAnInvalidOAuthDomain) {
  for (const std::string domain : {"", "not a url", "https://exa mple.com"}) {
    const auto url = build_authorize_url(domain, "c", "r", SignInProvider::Google, kLogin);
    ASSERT_FALSE(url) << domain;
    EXPECT_EQ(url.error(), "Invalid OAuth domain");
  }
}

} // namespace
} // namespace zanto::auth
