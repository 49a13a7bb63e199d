/*
 * Converts a PendingLogin to the compact JSON text kept in the credential store, and back. Writing
 * uses an ordered object, so keys keep their insertion order. Reading goes through the strict
 * parser with byte and depth limits, then checks each field with the json_members helpers.
 */
#include "src/auth/service/pending_login.h"

#include "framework/strict_json/strict_json.h"
#include "src/auth/service/json_members.h"

#include <nlohmann/json.hpp>

namespace zanto::auth {
namespace {

// Unknown keys are ignored but still parsed; this bounds how deep they may nest.
constexpr fw::strict_json::Limits kPendingLoginJsonLimits{.max_bytes = kMaxPendingLoginBytes,
                                                          .max_depth = 16};

} // namespace

std::expected<std::string, std::string> write_pending_login_json(const PendingLogin& login) {
  nlohmann::ordered_json json;
  json["state"] = login.state;
  json["nonce"] = login.nonce;
  json["verifier"] = login.verifier;
  json["created_at"] = login.created_at;
  try {
    // dump is the only step here that can throw, so the try covers it alone and the exception's
    // text becomes the error.
    return json.dump();
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

std::expected<PendingLogin, std::string> read_pending_login_json(std::string_view text) {
  const auto json = fw::strict_json::parse(text, kPendingLoginJsonLimits);
  if (!json)
    return std::unexpected(json.error());
  if (!json->is_object())
    return std::unexpected("pending login is not a JSON object");
  auto state = required_string(*json, "state");
  auto nonce = required_string(*json, "nonce");
  auto verifier = required_string(*json, "verifier");
  // All three strings are read before any is checked. The first failure in the order state, nonce,
  // verifier decides the message: with both nonce and verifier missing, the answer names nonce.
  for (const auto* read : {&state, &nonce, &verifier})
    if (!*read)
      return std::unexpected(read->error());
  const auto created_at = required_unsigned(*json, "created_at");
  if (!created_at)
    return std::unexpected(created_at.error());
  return PendingLogin{
      .state = std::move(*state),
      .nonce = std::move(*nonce),
      .verifier = std::move(*verifier),
      .created_at = *created_at,
  };
}

} // namespace zanto::auth
