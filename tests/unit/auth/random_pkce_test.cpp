/*
 * Checks that pkce_challenge maps a known verifier to its expected challenge. Also checks that
 * random_token yields 43 base64url characters with no repeats across 64 draws.
 */
#include "src/auth/service/pkce.h"
#include "src/auth/service/random_token.h"

#include <gtest/gtest.h>
#include <set>

namespace zanto::auth {
namespace {

TEST(PkceChallenge, MatchesTheRfc7636Example) {
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(RandomToken, Is43Base64urlCharactersAndFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const auto token = random_token();
    ASSERT_TRUE(token) << token.error();
    ASSERT_EQ(token->size(), 43u);
    // Any character outside A-Z, a-z, 0-9, '-' and '_' fails the test, padding '=' included.
    EXPECT_EQ(token->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                       "0123456789-_"),
              std::string::npos)
        << *token;
    seen.insert(*token);
  }
  // 64 distinct values means no two draws collided.
  EXPECT_EQ(seen.size(), 64u);
}

} // namespace
} // namespace zanto::auth
