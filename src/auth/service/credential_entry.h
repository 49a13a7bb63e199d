#pragma once

#include "framework/core/platform.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zanto::auth {

// A name that may stand alone as one credential attribute and one file name: not empty, not "."
// or "..", and without "/" or NUL.
[[nodiscard]] bool is_plain_name(std::string_view name);

// One entry, (service, name), of the user's credential store.
// Thread contract: blocking, as the store is; the store must outlive the entry.
class CredentialEntry {
public:
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, fw::CredentialError> read() const {
    return store_->get(service_, name_);
  }
  [[nodiscard]] std::expected<void, fw::CredentialError>
  write(const std::vector<std::uint8_t>& secret) const {
    return store_->set(service_, name_, secret);
  }
  [[nodiscard]] std::expected<void, fw::CredentialError> remove() const {
    return store_->remove(service_, name_);
  }

private:
  friend std::expected<CredentialEntry, std::string>
  open_credential_entry(fw::CredentialStore& store, std::string_view service,
                        std::string_view name);
  CredentialEntry(fw::CredentialStore& store, std::string service, std::string name)
      : store_(&store), service_(std::move(service)), name_(std::move(name)) {}

  fw::CredentialStore* store_;
  std::string service_;
  std::string name_;
};

// The entry, or kCredentialStoreUnavailable when the names cannot address one (is_plain_name).
[[nodiscard]] std::expected<CredentialEntry, std::string>
open_credential_entry(fw::CredentialStore& store, std::string_view service, std::string_view name);

} // namespace zanto::auth
