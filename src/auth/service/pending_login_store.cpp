/*
 * Keeps one pending login per service and entry in the credential store, beside a guard file. save
 * and remove share write_guard_first, which builds the guard folder and writes the guard before
 * the store is touched. load checks the guard before it opens the store at all. Every failure
 * becomes one of the fixed user-facing messages.
 */
#include "src/auth/service/pending_login_store.h"

#include "src/auth/service/credential_entry.h"
#include "src/auth/service/messages.h"
#include "src/auth/service/sign_out_guard.h"

#include <vector>

namespace zanto::auth {
namespace {

std::unexpected<std::string> fail(std::string_view message) {
  return std::unexpected(std::string(message));
}

// guards_folder / service, or nullopt when the service name would not stay one folder inside it.
std::optional<std::filesystem::path> service_folder(const std::filesystem::path& guards_folder,
                                                    std::string_view service) {
  if (!is_plain_name(service))
    return std::nullopt;
  return guards_folder / service;
}

// The first steps of saving and of removing: the guard, written before the store is touched.
// Answers the service's guard folder.
std::expected<std::filesystem::path, std::string>
write_guard_first(const std::filesystem::path& guards_folder, std::string_view service,
                  std::string_view entry) {
  if (guards_folder.empty())
    return fail(kGuardUnavailable);
  auto folder = service_folder(guards_folder, service);
  if (!folder)
    return fail(kCouldNotWriteGuard);
  if (auto guarded = write_sign_out_guard(*folder, entry); !guarded)
    return std::unexpected(guarded.error());
  return std::move(*folder);
}

} // namespace

std::expected<void, std::string> PendingLoginStore::save(std::string_view service,
                                                         std::string_view entry,
                                                         const PendingLogin& login) const {
  // Serializing comes first, so a login that cannot be written fails before anything changes on
  // disk.
  const auto json = write_pending_login_json(login);
  if (!json)
    return fail(kCouldNotPrepareSignInData);
  const auto folder = write_guard_first(guards_folder_, service, entry);
  if (!folder)
    return std::unexpected(folder.error());
  // The size check follows the guard. An oversized login therefore still leaves the guard
  // standing, and the old entry counts as absent.
  if (json->size() > kMaxPendingLoginBytes)
    return fail(kSignInDataTooLarge);
  const auto credential = open_credential_entry(credentials_, service, entry);
  if (!credential)
    return std::unexpected(credential.error());
  if (!credential->write(std::vector<std::uint8_t>(json->begin(), json->end())))
    return fail(kCouldNotSaveSignIn);
  // Removing the guard comes last, so only a fully written entry becomes visible. If this removal
  // fails, the entry is stored but still counts as absent, and the guard's failure is the answer.
  return remove_sign_out_guard(*folder, entry);
}

std::expected<std::optional<PendingLogin>, std::string>
PendingLoginStore::load(std::string_view service, std::string_view entry) const {
  if (guards_folder_.empty())
    return fail(kGuardUnavailable);
  const auto folder = service_folder(guards_folder_, service);
  if (!folder)
    return fail(kCouldNotCheckGuard);
  const auto guarded = has_sign_out_guard(*folder, entry);
  if (!guarded)
    return std::unexpected(guarded.error());
  // With the guard present the store is not even opened.
  if (*guarded)
    return std::nullopt;
  const auto credential = open_credential_entry(credentials_, service, entry);
  if (!credential)
    return std::unexpected(credential.error());
  const auto secret = credential->read();
  if (!secret) {
    // A missing entry is the normal case of no sign-in pending. Any other read failure asks the
    // user to allow access.
    if (secret.error().kind == fw::CredentialFailure::NoEntry)
      return std::nullopt;
    return fail(kAllowCredentialStoreAccess);
  }
  // The secret's bytes are viewed as text without a copy. read_pending_login_json then enforces
  // the size limit and the JSON form.
  const std::string_view text(reinterpret_cast<const char*>(secret->data()), secret->size());
  auto login = read_pending_login_json(text);
  if (!login)
    return fail(kStoredSignInUnreadable);
  return std::move(*login);
}

std::expected<void, std::string> PendingLoginStore::remove(std::string_view service,
                                                           std::string_view entry) const {
  if (const auto folder = write_guard_first(guards_folder_, service, entry); !folder)
    return std::unexpected(folder.error());
  const auto credential = open_credential_entry(credentials_, service, entry);
  if (!credential)
    return std::unexpected(credential.error());
  const auto removed = credential->remove();
  // An entry that is already gone counts as removed, so removing twice succeeds.
  if (!removed && removed.error().kind != fw::CredentialFailure::NoEntry)
    return fail(kCouldNotRemoveSignIn);
  return {};
}

} // namespace zanto::auth
