/*
 * Checks read_token_response. id_token and access_token must be strings, and refresh_token may be
 * a string, null or absent; other members are ignored. Any duplicate key, even in a nested object,
 * any wrong type, missing token, non-object top level, trailing text, empty body or error object
 * is refused with one message.
 */
#include "src/auth/service/token_response.h"

#include <gtest/gtest.h>

namespace zanto::auth {
namespace {

TEST(ReadTokenResponse, ReadsTheThreeTokensAndIgnoresOtherMembers) {
  const auto full = read_token_response(
      R"({"token_type":"Bearer","expires_in":3600,"refresh_token":"r","access_token":"a","id_token":"i"})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->id_token, "i");
  EXPECT_EQ(full->access_token, "a");
  EXPECT_EQ(full->refresh_token, "r");
  // An absent refresh_token and a null one both give nullopt.
  EXPECT_EQ(read_token_response(R"({"id_token":"i","access_token":"a"})")->refresh_token,
            std::nullopt);
  EXPECT_EQ(read_token_response(R"({"id_token":"i","access_token":"a","refresh_token":null})")
                ->refresh_token,
            std::nullopt);
}

TEST(ReadTokenResponse, RefusesDuplicatesWrongTypesAndMissingTokens) {
  const std::string refused[] = {
      R"({"id_token":"i","id_token":"j","access_token":"a"})",
      R"({"id_token":"i","access_token":"a","refresh_token":"r","refresh_token":"s"})",
      R"({"id_token":"i","access_token":"a","x":{"k":1,"k":2}})",
      R"({"id_token":"i"})",
      R"({"access_token":"a"})",
      R"({"id_token":null,"access_token":"a"})",
      R"({"id_token":1,"access_token":"a"})",
      R"({"id_token":"i","access_token":["a"]})",
      R"({"id_token":"i","access_token":"a","refresh_token":false})",
      R"([{"id_token":"i","access_token":"a"}])",
      R"({"id_token":"i","access_token":"a"} trailing)",
      "",
      R"({"error":"invalid_grant"})",
  };
  for (const auto& body : refused) {
    const auto response = read_token_response(body);
    ASSERT_FALSE(response) << body;
    // Every refusal uses the same message, so a caller cannot tell the causes apart.
    EXPECT_EQ(response.error(), "Sign-in returned an invalid response");
  }
}

} // namespace
} // namespace zanto::auth
