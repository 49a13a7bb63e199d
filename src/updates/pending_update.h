#pragma once

// The one update that the latest finding check left for installation. Never written to disk.
//
// Thread contract: one instance for the whole run (shared state found by type), used from any
// thread. lock() blocks while another thread holds the slot; holders keep it only to put or take
// an update, never across a network wait.

#include "framework/plugins/updater/updater.h"

#include <expected>
#include <mutex>
#include <optional>
#include <string>

namespace zanto {

inline constexpr std::string_view kUpdateStateUnavailable = "Update state unavailable";

class PendingUpdate;

// One holding of the slot. When the holder is left by an exception (a holder that failed
// midway), the slot stays broken for the rest of the run, as its content may be half-written.
class UpdateSlot {
public:
  UpdateSlot(UpdateSlot&&) noexcept = default;
  UpdateSlot& operator=(UpdateSlot&&) = delete;
  UpdateSlot(const UpdateSlot&) = delete;
  ~UpdateSlot();

  // Replaces whatever the slot held.
  void put(fw::Update update);
  // Empties the slot and answers what it held.
  [[nodiscard]] std::optional<fw::Update> take();
  [[nodiscard]] bool empty() const;

private:
  friend class PendingUpdate;
  UpdateSlot(PendingUpdate& owner, std::unique_lock<std::mutex> lock) noexcept;

  PendingUpdate* owner_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_at_entry_;
};

class PendingUpdate {
public:
  // kUpdateStateUnavailable when an earlier holder failed while holding the slot.
  [[nodiscard]] std::expected<UpdateSlot, std::string> lock();

private:
  friend class UpdateSlot;
  std::mutex mutex_;
  std::optional<fw::Update> update_; // guarded by mutex_
  bool broken_ = false;              // guarded by mutex_
};

} // namespace zanto
