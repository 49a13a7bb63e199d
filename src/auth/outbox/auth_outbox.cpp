#include "src/auth/outbox/auth_outbox.h"

namespace zanto {

// Neither put nor take lets a failure out: the failing holder has already broken the outbox,
// which is all its callers need to know.

void AuthOutbox::put(AuthResult result) {
  try {
    if (auto slot = slot_.lock())
      **slot = Entry{clock_(), std::move(result)};
  } catch (...) {
  }
}

std::optional<AuthResult> AuthOutbox::take() {
  std::optional<Entry> taken;
  try {
    if (auto slot = slot_.lock())
      taken = std::exchange(**slot, std::nullopt);
  } catch (...) {
  }
  if (!taken || clock_() - taken->at >= kAuthResultLifetime)
    return std::nullopt;
  return std::move(taken->result);
}

} // namespace zanto
