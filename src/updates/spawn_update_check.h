#pragma once

// Starting update checks in the background. Both return at once; nothing waits for the checks,
// and their results and failures are dropped (a found update still sends "zanto:update-ready"
// and lands in PendingUpdate).
//
// Thread contract: main thread or any other.

#include "framework/core/app.h"

#include <chrono>
#include <functional>

namespace zanto {

// Six hours between the end of one periodic check and the start of the next.
inline constexpr std::chrono::seconds kUpdateCheckInterval{21600};

// Runs `next` once `delay` has passed.
using UpdateWait = std::function<void(std::chrono::seconds delay, std::function<void()> next)>;

// One check at once, then, each time a check has ended, `wait` for kUpdateCheckInterval and go
// again, for as long as the application lives. The checks hold the application only weakly: the
// waits belong to the application, and a strong handle there would keep it alive for ever.
void periodic_update_task(fw::WeakAppHandle app, UpdateWait wait);

// Starts periodic_update_task on the async run time, its waits on the run time's timer. Call
// once, from the setup step.
void spawn_periodic_update_check(const fw::AppHandle& app);

// Starts one check (the menu's and the tray's "Check for Updates…").
void spawn_update_check(const fw::AppHandle& app);

#ifdef ZANTO_TEST_BUILD
// Test builds only: the wait that spawn_periodic_update_check uses instead of the run time's
// timer, so that tests decide when six hours have passed. Empty: the timer. Any thread.
void set_update_wait_for_tests(UpdateWait wait);
#endif

} // namespace zanto
