#pragma once

// Sign-in callback links waiting to be completed, worked through by one task at a time.
//
// A hand-over can carry tens of thousands of callback links. Started one task each, they would
// fill the run time's workers (holding up the probe and the update checks) and queue on the
// session lock, each with a credential-store read, in front of auth_begin and auth_cancel. Here
// they only join a queue: one task takes everything waiting as one batch (sign_in_callbacks_task
// reads the pending login once for it), then the next, and ends when the queue is empty. The
// links are still handled in the order they arrived, so the same link wins as if each were
// completed on its own.
//
// Thread contract: add may be called from any thread and never waits: the work runs on the
// async run time.

#include "framework/core/app.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace zanto {

class SignInCallbacks {
public:
  // Links waiting beyond this many bytes in all (four full hand-overs) are dropped on arrival.
  static constexpr std::size_t kMaxWaitingBytes = 4u << 20;

  // Queues `links` behind those already waiting and starts the task unless it runs.
  void add(const fw::AppHandle& app, std::vector<std::string> links);

private:
  // The task: batches until the queue is empty.
  void work_through(const fw::AppHandle& app);

  std::mutex mutex_;
  std::vector<std::string> waiting_;
  std::size_t waiting_bytes_ = 0;
  bool working_ = false;
};

} // namespace zanto
