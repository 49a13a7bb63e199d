#include "src/updates/spawn_update_check.h"

#include "src/base/test_seam.h"
#include "src/updates/update_check.h"

#include <memory>
#include <mutex>

namespace zanto {
namespace {

// The armed timer of the periodic check; the application owns it, so it goes with the app.
struct PeriodicUpdateTimer {
  std::mutex mutex;
  std::shared_ptr<fw::Runtime::Timer> timer; // guarded by mutex
};

#ifdef ZANTO_TEST_BUILD
TestSeam<UpdateWait> g_test_wait;
#endif

UpdateWait runtime_wait(const fw::AppHandle& app) {
  // A second start finds the first one's holder; only the newest wait stays armed.
  (void)app.manage(std::make_shared<PeriodicUpdateTimer>());
  return [weak = app.weak()](std::chrono::seconds delay, std::function<void()> next) {
    const auto app = weak.lock();
    if (!app)
      return;
    auto timer = app->runtime().after(delay, std::move(next));
    auto& holder = app->state<PeriodicUpdateTimer>();
    std::lock_guard lock(holder.mutex);
    holder.timer = std::move(timer);
  };
}

} // namespace

void periodic_update_task(fw::WeakAppHandle weak, UpdateWait wait) {
  {
    const auto app = weak.lock();
    if (!app)
      return;
    (void)check_for_update(*app);
  }
  // The wait starts when the check has ended.
  wait(kUpdateCheckInterval, [weak, wait] { periodic_update_task(weak, wait); });
}

void spawn_periodic_update_check(const fw::AppHandle& app) {
  UpdateWait wait;
#ifdef ZANTO_TEST_BUILD
  wait = g_test_wait.get();
#endif
  if (!wait)
    wait = runtime_wait(app);
  app.runtime().spawn([weak = app.weak(), wait] { periodic_update_task(weak, wait); });
}

void spawn_update_check(const fw::AppHandle& app) {
  app.runtime().spawn([weak = app.weak()] {
    if (const auto app = weak.lock())
      (void)check_for_update(*app);
  });
}

#ifdef ZANTO_TEST_BUILD
void set_update_wait_for_tests(UpdateWait wait) {
  g_test_wait.set(std::move(wait));
}
#endif

} // namespace zanto
