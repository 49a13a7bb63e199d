#include "src/auth/outbox/auth_outbox.h"

namespace zanto {

bool AuthOutbox::with_slot(const std::function<void(std::optional<Entry>&)>& change) {
  std::lock_guard lock(mutex_);
  if (broken_)
    return false;
  try {
    change(slot_);
  } catch (...) {
    broken_ = true;
    return false;
  }
  return true;
}

void AuthOutbox::put(AuthResult result) {
  with_slot([&](std::optional<Entry>& slot) { slot = Entry{clock_(), std::move(result)}; });
}

std::optional<AuthResult> AuthOutbox::take() {
  std::optional<Entry> taken;
  if (!with_slot([&](std::optional<Entry>& slot) { taken = std::exchange(slot, std::nullopt); }))
    return std::nullopt;
  if (!taken || clock_() - taken->at >= kAuthResultLifetime)
    return std::nullopt;
  return std::move(taken->result);
}

} // namespace zanto
