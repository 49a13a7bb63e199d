/*
 * Keeps at most one Quick Ask text, stamped with the clock reading at its put. take empties the
 * slot under the lock, then judges the text's age outside it.
 */
#include "src/quick_ask/outbox.h"

#include <utility>

namespace zanto {

QuickAskOutbox::QuickAskOutbox(SystemClock clock) : clock_(std::move(clock)) {}

void QuickAskOutbox::put(std::string text) {
  std::lock_guard lock(mutex_);
  entry_ = Entry{clock_(), std::move(text)};
}

std::optional<std::string> QuickAskOutbox::take() {
  std::optional<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    entry = std::exchange(entry_, std::nullopt);
  }
  if (!entry)
    return std::nullopt;
  const auto now = clock_();
  if (now < entry->time)
    return std::nullopt;
  // The age is truncated to whole seconds, so 1799.9 s passes and 1800 s does not.
  if (std::chrono::duration_cast<std::chrono::seconds>(now - entry->time) >= kQuickAskTextLifetime)
    return std::nullopt;
  return std::move(entry->text);
}

} // namespace zanto
