#pragma once

#include "framework/core/platform.h"
#include "src/auth/service/pending_login.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zanto::auth {

// The entry name every caller passes.
inline constexpr std::string_view kPendingLoginEntry = "pending-login";

// The pending login in the user's credential store, under (service, entry), with the guard file
// guards_folder / service / entry beside it. While the guard exists the entry counts as absent;
// saving writes the guard, then the entry, then removes the guard; removing writes the guard and
// then deletes the entry. So an operation cut short leaves the guard, and a stale or half-written
// entry is never taken for a pending sign-in.
//
// An empty guards folder means it is not known yet: every operation then fails with
// kGuardUnavailable. Every failure is a user-facing message; the system's own error is not shown.
//
// Thread contract: blocking (file system and credential store); any thread. No lock and no state
// of its own: callers serialise the operations that must not interleave (the session lock).
class PendingLoginStore {
public:
  PendingLoginStore(fw::CredentialStore& credentials, std::filesystem::path guards_folder)
      : credentials_(credentials), guards_folder_(std::move(guards_folder)) {}

  [[nodiscard]] std::expected<void, std::string>
  save(std::string_view service, std::string_view entry, const PendingLogin& login) const;
  // nullopt: no sign-in pending (the guard exists, or the store holds no entry).
  [[nodiscard]] std::expected<std::optional<PendingLogin>, std::string>
  load(std::string_view service, std::string_view entry) const;
  // Leaves the guard in place.
  [[nodiscard]] std::expected<void, std::string> remove(std::string_view service,
                                                        std::string_view entry) const;

private:
  fw::CredentialStore& credentials_;
  std::filesystem::path guards_folder_;
};

} // namespace zanto::auth
