#pragma once

// The headless backend's credential store: entries in memory, and a switch that makes every
// operation fail with a chosen kind, so tests can show both kinds of refusal.
// Thread contract: every method may be called from any thread.

#include "framework/core/platform.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace fw::headless {

class MemoryCredentialStore final : public CredentialStore {
public:
  std::expected<std::vector<std::uint8_t>, CredentialError> get(const std::string& service,
                                                                const std::string& name) override {
    std::lock_guard lock(mutex_);
    if (failure_)
      return std::unexpected(refused());
    auto it = entries_.find({service, name});
    if (it == entries_.end())
      return std::unexpected(no_entry());
    return it->second;
  }
  std::expected<void, CredentialError> set(const std::string& service, const std::string& name,
                                           const std::vector<std::uint8_t>& secret) override {
    std::lock_guard lock(mutex_);
    if (failure_)
      return std::unexpected(refused());
    entries_[{service, name}] = secret;
    return {};
  }
  std::expected<void, CredentialError> remove(const std::string& service,
                                              const std::string& name) override {
    std::lock_guard lock(mutex_);
    if (failure_)
      return std::unexpected(refused());
    if (entries_.erase({service, name}) == 0)
      return std::unexpected(no_entry());
    return {};
  }

  // From now on every operation fails with this kind; nullopt ends that.
  void fail_with(std::optional<CredentialFailure> failure) {
    std::lock_guard lock(mutex_);
    failure_ = failure;
  }
  // What the store holds, seen without going through (or being refused by) the operations.
  std::optional<std::vector<std::uint8_t>> entry(const std::string& service,
                                                 const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find({service, name});
    if (it == entries_.end())
      return std::nullopt;
    return it->second;
  }

private:
  CredentialError refused() const { return CredentialError{*failure_, "credential store refused"}; }
  static CredentialError no_entry() {
    return CredentialError{CredentialFailure::NoEntry, "no such entry"};
  }

  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::vector<std::uint8_t>> entries_;
  std::optional<CredentialFailure> failure_;
};

} // namespace fw::headless
