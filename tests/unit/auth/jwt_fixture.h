#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace zanto::test {

// What tests/fixtures/jwt/make_jwt_fixtures.mjs wrote for this build tree. Tokens are signed by
// key "k1" unless their name says otherwise; `now` is the clock the claims are set against.
struct JwtFixture {
  std::uint64_t now = 0;
  std::string issuer;
  std::string audience;
  std::string nonce;
  std::map<std::string, std::string> tokens;
  std::map<std::string, std::string> key_sets;
  nlohmann::json signer_jwk;

  // Throw std::out_of_range for a name the generator did not write.
  [[nodiscard]] const std::string& token(const std::string& name) const { return tokens.at(name); }
  [[nodiscard]] const std::string& key_set(const std::string& name) const {
    return key_sets.at(name);
  }
};

// Loaded once per process; throws when the file is missing or unreadable.
[[nodiscard]] const JwtFixture& jwt_fixture();

} // namespace zanto::test
