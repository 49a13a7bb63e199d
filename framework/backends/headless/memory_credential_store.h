/*
 * Keeps credentials in memory under a (service, name) key, with get, set and remove each
 * serialised on one mutex. While `failure` holds a value, every call fails with it before the map
 * is touched, so a test can switch the store into a refusing state and back.
 */
#pragma once

// The headless backend's credential store: entries in memory, failures injected by tests.
// Thread-safe.

#include "framework/core/platform.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fw::headless {

class MemoryCredentialStore : public CredentialStore {
public:
  std::expected<std::vector<std::uint8_t>, CredentialError> get(const std::string& service,
                                                                const std::string& name) override {
    std::lock_guard lock(mutex);
    // Counted before the failure and lookup checks, so refused and missing reads add to `reads`
    // too.
    ++reads;
    if (failure)
      return std::unexpected(CredentialError{*failure, "credential store refused"});
    auto it = entries.find({service, name});
    if (it == entries.end())
      return std::unexpected(CredentialError{CredentialFailure::NoEntry, "no such entry"});
    return it->second;
  }
  std::expected<void, CredentialError> set(const std::string& service, const std::string& name,
                                           const std::vector<std::uint8_t>& secret) override {
    std::lock_guard lock(mutex);
    if (failure)
      return std::unexpected(CredentialError{*failure, "credential store refused"});
    // Replaces any secret already stored for the same pair; a refused set leaves the map
    // unchanged.
    entries[{service, name}] = secret;
    return {};
  }
  std::expected<void, CredentialError> remove(const std::string& service,
                                              const std::string& name) override {
    std::lock_guard lock(mutex);
    if (failure)
      return std::unexpected(CredentialError{*failure, "credential store refused"});
    // erase on a map removes 0 or 1 entries, so removing an absent pair reports NoEntry.
    if (entries.erase({service, name}) == 0)
      return std::unexpected(CredentialError{CredentialFailure::NoEntry, "no such entry"});
    return {};
  }

  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, std::vector<std::uint8_t>> entries;
  // Set by tests; while engaged, get, set and remove all fail with this value.
  std::optional<CredentialFailure> failure;
  // Reads asked for so far, so a test can tell how much work a burst of calls cost.
  std::size_t reads = 0;
};

} // namespace fw::headless
