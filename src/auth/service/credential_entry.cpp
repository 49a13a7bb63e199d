#include "src/auth/service/credential_entry.h"

#include "src/auth/service/messages.h"

namespace zanto::auth {

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::expected<CredentialEntry, std::string>
open_credential_entry(fw::CredentialStore& store, std::string_view service, std::string_view name) {
  // The store's attributes are C strings: a NUL would silently address another entry.
  if (!is_plain_name(service) || !is_plain_name(name))
    return std::unexpected(std::string(kCredentialStoreUnavailable));
  return CredentialEntry(store, std::string(service), std::string(name));
}

} // namespace zanto::auth
