/*
 * Defines show_quick_ask with an empty body; calling it does nothing.
 */
#include "src/quick_ask/show_quick_ask.h"

namespace zanto {

void show_quick_ask(const fw::AppHandle&) {}

} // namespace zanto
