#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zanto::auth {

// What a callback must be checked against while a sign-in is open in the browser.
struct PendingLogin {
  std::string state;
  std::string nonce;
  std::string verifier;         // the PKCE code verifier
  std::uint64_t created_at = 0; // Unix seconds when the sign-in began; 0 before 1970

  bool operator==(const PendingLogin&) const = default;
};

// The most a stored pending login may weigh: the largest secret every platform's credential store
// accepts.
inline constexpr std::size_t kMaxPendingLoginBytes = 2560;

// Compact JSON with the keys in the order "state", "nonce", "verifier", "created_at". Fails (with
// a description) only when a text is not valid UTF-8. Thread-safe.
[[nodiscard]] std::expected<std::string, std::string>
write_pending_login_json(const PendingLogin& login);

// Reads the stored form strictly: one JSON object, keys in any order, other keys ignored; a key
// missing or named twice, a string field that is not a string, a "created_at" that is not a
// non-negative integer within 64 bits, anything but white space after the object, or more than
// kMaxPendingLoginBytes makes it unreadable (the error describes why). Thread-safe.
[[nodiscard]] std::expected<PendingLogin, std::string>
read_pending_login_json(std::string_view text);

} // namespace zanto::auth
