#pragma once

// The one update that the latest finding check left for installation. Never written to disk.
//
// Thread contract: one instance for the whole run (shared state found by type), used from any
// thread. lock() blocks while another thread holds the slot; holders keep it only to put or take
// an update, never across a network wait.

#include "framework/core/guarded.h"
#include "framework/plugins/updater/updater.h"

#include <expected>
#include <optional>
#include <string>

namespace zanto {

inline constexpr std::string_view kUpdateStateUnavailable = "Update state unavailable";

class UpdateSlot {
public:
  // Replaces whatever the slot held.
  void put(fw::Update update) { update_.emplace(std::move(update)); }
  // Empties the slot and answers what it held.
  [[nodiscard]] std::optional<fw::Update> take() { return std::exchange(update_, std::nullopt); }
  [[nodiscard]] bool empty() const { return !update_.has_value(); }

private:
  std::optional<fw::Update> update_;
};

class PendingUpdate {
public:
  // kUpdateStateUnavailable when an earlier holder failed while holding the slot (its content
  // may be half-written).
  [[nodiscard]] std::expected<fw::Guarded<UpdateSlot>::Hold, std::string> lock() {
    return slot_.lock_or(std::string(kUpdateStateUnavailable));
  }

private:
  fw::Guarded<UpdateSlot> slot_;
};

} // namespace zanto
