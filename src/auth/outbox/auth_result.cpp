/*
 * Turns a finished sign-in into the JSON the web application receives: serialize_auth_result tags
 * it by kind and, for tokens, nests the object serialize_auth_tokens builds from the three token
 * strings.
 */
#include "src/auth/outbox/auth_result.h"

namespace zanto {

fw::Json serialize_auth_tokens(const auth::AuthTokens& tokens) {
  fw::Json json = fw::Json::object();
  json["idToken"] = tokens.id_token;
  json["accessToken"] = tokens.access_token;
  json["refreshToken"] = tokens.refresh_token;
  return json;
}

fw::Json serialize_auth_result(const AuthResult& result) {
  fw::Json json = fw::Json::object();
  if (const auto* tokens = std::get_if<auth::AuthTokens>(&result)) {
    json["kind"] = "tokens";
    json["tokens"] = serialize_auth_tokens(*tokens);
  } else {
    json["kind"] = "error";
    json["message"] = std::get<AuthError>(result).message;
  }
  return json;
}

} // namespace zanto
