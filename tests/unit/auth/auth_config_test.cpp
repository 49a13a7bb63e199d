// The identity values' checks, the issuer, the unconfigured build, and AuthService's client and
// session lock.
#include "src/auth/service/auth_config.h"
#include "src/auth/service/auth_service.h"
#include "src/base/unicode_trim.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace zanto::auth {
namespace {

// Twenty-six lowercase letters, a client id that passes every check.
const std::string kClientId = "abcdefghijklmnopqrstuvwxyz";
// The region before the underscore becomes part of the issuer host.
const std::string kPool = "eu-west-1_AbCdEf123";
const std::string kDomain = "https://auth.zanto.io";
// The three error messages, each tied to the first value that fails.
const std::string kNotConfigured = "Desktop sign-in needs a configured Cognito app client";
const std::string kBadPool = "Invalid user pool configuration";
const std::string kBadDomain = "Invalid OAuth domain";

// Turns the result into one string, either the error text or the client id, issuer and domain
// joined by " | ", so each row compares a single value.
std::string answer(const std::string& client_id, const std::string& pool,
                   const std::string& domain) {
  const auto config =
      check_identity_values({.client_id = client_id, .user_pool_id = pool, .domain = domain});
  if (!config)
    return config.error();
  return config->client_id + " | " + config->issuer + " | " + config->domain;
}

std::string accepted(const std::string& client_id, const std::string& pool,
                     const std::string& domain) {
  return client_id + " | https://cognito-idp." + pool.substr(0, pool.find('_')) +
         ".amazonaws.com/" + pool + " | " + domain;
}

struct Case {
  std::string client_id;
  std::string pool;
  std::string domain;
  std::string expected;
};

// Rows fix the order client id, then pool, then domain. A client id is trimmed of Unicode white
// space and must then have at least six characters, only lowercase ASCII letters and digits, and
// no "placeholder" inside. A pool needs an underscore. The domain must be https with no user
// information, path, query or fragment, even an empty one; trailing slashes are dropped and the
// case is kept.
TEST(LoadAuthConfig, ChecksTheValuesInOrderWithTheirMessages) {
  const std::vector<Case> cases = {
      {kClientId, kPool, kDomain, accepted(kClientId, kPool, kDomain)},
      {"abc123", kPool, kDomain, accepted("abc123", kPool, kDomain)},
      {"abc12", kPool, kDomain, kNotConfigured},
      {"", kPool, kDomain, kNotConfigured},
      {"  abc123\t\n", kPool, kDomain, accepted("abc123", kPool, kDomain)},
      // U+3000 IDEOGRAPHIC SPACE and U+00A0 NO-BREAK SPACE are Unicode white space.
      {"\u3000abc123\u00A0", kPool, kDomain, accepted("abc123", kPool, kDomain)},
      {"abc 123", kPool, kDomain, kNotConfigured},
      {"Abc123", kPool, kDomain, kNotConfigured},
      {"abc-123", kPool, kDomain, kNotConfigured},
      {"abc_123", kPool, kDomain, kNotConfigured},
      {"abcplaceholderxyz", kPool, kDomain, kNotConfigured},
      {"placeholder", kPool, kDomain, kNotConfigured},
      {"abc12\u00E9", kPool, kDomain, kNotConfigured},
      // The client id is checked first.
      {"abc12", "nopool", "http://x", kNotConfigured},
      {kClientId, "nopool", kDomain, kBadPool},
      {kClientId, "nopool", "http://x", kBadPool},
      {kClientId, "us-east-2_a_b", kDomain, accepted(kClientId, "us-east-2_a_b", kDomain)},
      {kClientId, "_key", kDomain, accepted(kClientId, "_key", kDomain)},
      {kClientId, kPool, kDomain + "/", accepted(kClientId, kPool, kDomain)},
      {kClientId, kPool, kDomain + "//", accepted(kClientId, kPool, kDomain)},
      {kClientId, kPool, "https://auth.zanto.io:8443",
       accepted(kClientId, kPool, "https://auth.zanto.io:8443")},
      // Kept as written, not as the URL parser would write it.
      {kClientId, kPool, "HTTPS://Auth.Zanto.IO",
       accepted(kClientId, kPool, "HTTPS://Auth.Zanto.IO")},
      {kClientId, kPool, "http://auth.zanto.io", kBadDomain},
      {kClientId, kPool, "https://auth.zanto.io/login", kBadDomain},
      {kClientId, kPool, "https://auth.zanto.io/?a=b", kBadDomain},
      {kClientId, kPool, "https://auth.zanto.io?", kBadDomain},
      {kClientId, kPool, "https://auth.zanto.io#top", kBadDomain},
      {kClientId, kPool, "https://auth.zanto.io#", kBadDomain},
      {kClientId, kPool, "https://user@auth.zanto.io", kBadDomain},
      {kClientId, kPool, "https://user:pw@auth.zanto.io", kBadDomain},
      {kClientId, kPool, "https://:pw@auth.zanto.io", kBadDomain},
      {kClientId, kPool, "auth.zanto.io", kBadDomain},
      {kClientId, kPool, "", kBadDomain},
      {kClientId, kPool, "https://", kBadDomain},
  };
  for (const auto& c : cases)
    EXPECT_EQ(answer(c.client_id, c.pool, c.domain), c.expected)
        << "client id \"" << c.client_id << "\", pool \"" << c.pool << "\", domain \"" << c.domain
        << "\"";
}

// The client id an unconfigured build carries by default must itself fail the client id check.
TEST(LoadAuthConfig, TheDefaultClientIdOfAnUnconfiguredBuildIsRefused) {
  EXPECT_EQ(answer(ZANTO_UNCONFIGURED_IDENTITY_CLIENT_ID, kPool, kDomain), kNotConfigured);
}

// The region is everything before the first underscore, and the whole pool id is the path. In a
// custom host every {region} is replaced, so r_1 with {region}.{region} gives r.r, and a host
// without the placeholder is used unchanged.
TEST(LoadAuthConfig, IssuerIsTheRegionalIdentityProviderHostAndTheWholePool) {
  EXPECT_EQ(user_pool_issuer("eu-west-1_AbCdEf123"),
            "https://cognito-idp.eu-west-1.amazonaws.com/eu-west-1_AbCdEf123");
  EXPECT_EQ(user_pool_issuer("ap-south-1_x_y"),
            "https://cognito-idp.ap-south-1.amazonaws.com/ap-south-1_x_y");
  // A build may name another host; the region goes wherever "{region}" stands.
  EXPECT_EQ(user_pool_issuer("eu-west-1_Fixture", "{region}.idp.zanto.test"),
            "https://eu-west-1.idp.zanto.test/eu-west-1_Fixture");
  EXPECT_EQ(user_pool_issuer("eu-west-1_Fixture", "idp.zanto.test"),
            "https://idp.zanto.test/eu-west-1_Fixture");
  EXPECT_EQ(user_pool_issuer("r_1", "{region}.{region}"), "https://r.r/r_1");
  // The issuer_host given to check_identity_values flows into the issuer it returns.
  const auto config = check_identity_values({.client_id = kClientId,
                                             .user_pool_id = kPool,
                                             .domain = kDomain,
                                             .issuer_host = "idp-{region}.example"});
  ASSERT_TRUE(config);
  EXPECT_EQ(config->issuer, "https://idp-eu-west-1.example/" + kPool);
}

// Only complete, well-formed white-space characters are cut, from either end; inner spaces stay,
// and zero width space is not white space. Malformed bytes are kept. In the last case a complete
// three-byte white-space sequence after a space is cut, while the same sequence cut short in the
// case before is left as it is.
TEST(UnicodeTrim, CutsOnlyWellFormedWhiteSpaceAtEitherEnd) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"\u0085\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000x\u3000", "x"},
      {"a b", "a b"},
      // Not white space: ZERO WIDTH SPACE, and an overlong or a cut-off sequence.
      {"\u200Bx", "\u200Bx"},
      {"\xC0\xA0x", "\xC0\xA0x"},
      {"x\xE3\x80", "x\xE3\x80"},
      {"x \xE3\x80\x80", "x"},
  };
  for (const auto& [text, trimmed] : cases)
    EXPECT_EQ(trim_unicode_white_space(text), trimmed) << text;
}

// http_settings gives a 20-second total deadline, no redirects and an empty user agent, and
// create() builds its client with those settings.
TEST(AuthService, ClientHasOneTwentySecondDeadlineAndFollowsNoRedirect) {
  const auto settings = AuthService::http_settings();
  EXPECT_EQ(settings.total_timeout, std::chrono::seconds(20));
  EXPECT_EQ(settings.redirects, fw::http::Redirects::Never);
  EXPECT_TRUE(settings.user_agent.empty());

  const auto service = AuthService::create();
  ASSERT_TRUE(service) << service.error();
  EXPECT_EQ((*service)->http().settings().total_timeout, std::chrono::seconds(20));
}

// A zero total timeout makes Client::create fail, and over() passes that error on as its own, with
// the message unchanged.
TEST(AuthService, AClientThatCannotBeBuiltIsAnHttpClientError) {
  fw::http::ClientSettings settings;
  settings.total_timeout = std::chrono::milliseconds(0);

  const auto service = AuthService::over(fw::http::Client::create(settings));

  ASSERT_FALSE(service);
  EXPECT_EQ(service.error(), "HTTP client: the total time-out must be positive");
}

// The counter lives in the service, so two advances under one holder are seen by the next holder.
TEST(AuthService, SessionCounterStartsAtZeroAndAdvancesUnderTheLock) {
  auto service = AuthService::create();
  ASSERT_TRUE(service) << service.error();
  {
    // The inner block ends this holder before the second lock_session call below.
    auto lock = (*service)->lock_session();
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_EQ((*lock)->value(), 0u);
    (*lock)->advance();
    (*lock)->advance();
  }
  auto lock = (*service)->lock_session();
  ASSERT_TRUE(lock) << lock.error();
  EXPECT_EQ((*lock)->value(), 2u);
}

// A holder that throws while holding the lock makes every later lock_session fail with "Session
// unavailable".
TEST(AuthService, AHolderThatFailsBreaksTheSessionLockForGood) {
  auto service = AuthService::create();
  ASSERT_TRUE(service) << service.error();
  // A holder that ends normally while an exception is already on its way elsewhere is no failure
  // of its own.
  try {
    // Takes and drops the lock in a destructor that runs while the throw below unwinds; the
    // assertion after the catch shows the lock is still usable.
    struct Unwinder {
      AuthService& service;
      ~Unwinder() { (void)service.lock_session(); }
    } unwinder{**service};
    throw std::runtime_error("elsewhere");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE((*service)->lock_session());

  // This holder advances the counter and then throws with the lock held, which is the failure that
  // breaks it.
  EXPECT_THROW(
      {
        auto lock = (*service)->lock_session();
        ASSERT_TRUE(lock);
        (*lock)->advance();
        throw std::runtime_error("holder failed");
      },
      std::runtime_error);

  // Two attempts show the refusal lasts beyond the first call after the failure.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto lock = (*service)->lock_session();
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error(), "Session unavailable");
  }
}

} // namespace
} // namespace zanto::auth
