#include "framework/plugins/updater/sodium_init.h"

#include <sodium.h>

namespace fw::updater {

bool ensure_sodium() noexcept {
  // sodium_init is itself thread-safe; the static only saves repeated calls.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

} // namespace fw::updater
