/*
 * Loads the generated JWT fixture file named by ZANTO_JWT_FIXTURE_FILE into a JwtFixture once per
 * process and hands out that one instance.
 */
#include "tests/unit/auth/jwt_fixture.h"

#include <fstream>
#include <stdexcept>

namespace zanto::test {
namespace {

JwtFixture load() {
  std::ifstream file(ZANTO_JWT_FIXTURE_FILE);
  if (!file)
    throw std::runtime_error("cannot read " ZANTO_JWT_FIXTURE_FILE);
  // parse throws on malformed JSON, and at or get throws on a missing or mistyped member, so a bad
  // file stops the test instead of leaving defaults.
  const nlohmann::json json = nlohmann::json::parse(file);
  return JwtFixture{
      .now = json.at("now").get<std::uint64_t>(),
      .issuer = json.at("issuer").get<std::string>(),
      .audience = json.at("audience").get<std::string>(),
      .nonce = json.at("nonce").get<std::string>(),
      .tokens = json.at("tokens").get<std::map<std::string, std::string>>(),
      .key_sets = json.at("key_sets").get<std::map<std::string, std::string>>(),
      .signer_jwk = json.at("signer_jwk"),
  };
}

} // namespace

const JwtFixture& jwt_fixture() {
  // The function-local static is built on the first call; if load throws, the next call tries
  // again.
  static const JwtFixture fixture = load();
  return fixture;
}

} // namespace zanto::test
