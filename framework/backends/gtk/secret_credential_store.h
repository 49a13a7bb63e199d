#pragma once

#include "framework/core/platform.h"
#include "framework/os/serial_call_worker.h"

#include <chrono>

namespace fw::gtk {

// The Secret Service (gnome-keyring, KWallet's bridge…) through libsecret: one item per
// (service, entry name) in the default collection, the secret stored as bytes.
//
// Thread contract: thread-safe; call from worker threads, never the main thread. Each call
// blocks for at most `limit`: the calls run one at a time on a keyring thread of their own, and
// one that does not answer in time (a locked keyring whose unlock prompt waits for the user, a
// keyring or a bus that is frozen) is cancelled and answered Unavailable. A missing service
// answers Unavailable at once.
class SecretCredentialStore final : public CredentialStore {
public:
  // A few seconds: long enough for a keyring under load, short enough that nothing waits on one
  // that will not answer.
  static constexpr std::chrono::milliseconds kDefaultLimit{3000};

  explicit SecretCredentialStore(std::chrono::milliseconds limit = kDefaultLimit) : limit_(limit) {}

  std::expected<std::vector<std::uint8_t>, CredentialError> get(const std::string& service,
                                                                const std::string& name) override;
  std::expected<void, CredentialError> set(const std::string& service, const std::string& name,
                                           const std::vector<std::uint8_t>& secret) override;
  std::expected<void, CredentialError> remove(const std::string& service,
                                              const std::string& name) override;

private:
  std::chrono::milliseconds limit_;
  os::SerialCallWorker keyring_{"fw-keyring"};
};

} // namespace fw::gtk
