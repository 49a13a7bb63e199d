/*
 * A single function-local seams object, shared by every caller.
 */
#include "src/startup/startup_seams.h"

namespace zanto {

StartupSeams& startup_seams() {
  static StartupSeams seams;
  return seams;
}

} // namespace zanto
