#include "src/updates/spawn_update_check.h"

namespace zanto {

void spawn_update_check(const fw::AppHandle&) {}

} // namespace zanto
