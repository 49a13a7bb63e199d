#pragma once

#include "framework/core/platform.h"

namespace fw::gtk {

// The Secret Service (gnome-keyring, KWallet's bridge…) through libsecret: one item per
// (service, entry name) in the default collection, the secret stored as bytes.
// Thread-safe; every call blocks on D-Bus, so call it from worker threads. A missing service or a
// locked keyring answers Unavailable within the bus's time-out.
class SecretCredentialStore final : public CredentialStore {
public:
  std::expected<std::vector<std::uint8_t>, CredentialError> get(const std::string& service,
                                                                const std::string& name) override;
  std::expected<void, CredentialError> set(const std::string& service, const std::string& name,
                                           const std::vector<std::uint8_t>& secret) override;
  std::expected<void, CredentialError> remove(const std::string& service,
                                              const std::string& name) override;
};

} // namespace fw::gtk
