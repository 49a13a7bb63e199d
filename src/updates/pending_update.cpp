/*
 * Gives exclusive access to PendingUpdate's single update. lock() takes the mutex and, unless an
 * earlier holder left the state broken, returns an UpdateSlot that owns that lock. The slot reads
 * and writes the owner's update while it is held.
 */
#include "src/updates/pending_update.h"

#include <exception>

namespace zanto {

UpdateSlot::UpdateSlot(PendingUpdate& owner, std::unique_lock<std::mutex> lock) noexcept
    : owner_(&owner), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}

UpdateSlot::~UpdateSlot() {
  // A higher count than at construction means this destructor runs while an exception is leaving
  // the holder's scope (0 at entry, 1 now), so the update may be half-written; a moved-from slot
  // no longer owns the lock and marks nothing.
  if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_)
    owner_->broken_ = true;
}

void UpdateSlot::put(fw::Update update) {
  owner_->update_.emplace(std::move(update));
}

std::optional<fw::Update> UpdateSlot::take() {
  return std::exchange(owner_->update_, std::nullopt);
}

bool UpdateSlot::empty() const {
  return !owner_->update_.has_value();
}

std::expected<UpdateSlot, std::string> PendingUpdate::lock() {
  std::unique_lock lock(mutex_);
  if (broken_)
    return std::unexpected(std::string(kUpdateStateUnavailable));
  return UpdateSlot(*this, std::move(lock));
}

} // namespace zanto
