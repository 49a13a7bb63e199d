#include "src/auth/sign_in_callbacks.h"

#include "src/auth/sign_in_task.h"

namespace zanto {

void SignInCallbacks::add(const fw::AppHandle& app, std::vector<std::string> links) {
  {
    std::lock_guard lock(mutex_);
    for (auto& link : links) {
      if (waiting_bytes_ + link.size() > kMaxWaitingBytes)
        break;
      waiting_bytes_ += link.size();
      waiting_.push_back(std::move(link));
    }
    if (working_ || waiting_.empty())
      return;
    working_ = true;
  }
  // The application keeps this object as long as itself; the task holds the application only
  // while it runs, so a queued task keeps nothing alive at the end.
  app.runtime().spawn([this, weak = app.weak()] {
    if (auto app = weak.lock())
      work_through(*app);
  });
}

void SignInCallbacks::work_through(const fw::AppHandle& app) {
  for (;;) {
    std::vector<std::string> batch;
    {
      std::lock_guard lock(mutex_);
      if (waiting_.empty()) {
        working_ = false;
        return;
      }
      batch.swap(waiting_);
      waiting_bytes_ = 0;
    }
    sign_in_callbacks_task(app, batch);
  }
}

} // namespace zanto
