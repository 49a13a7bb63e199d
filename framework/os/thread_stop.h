#pragma once

// The stop request that governs the blocking work of the calling thread. A thread that runs work
// on behalf of an owner that may end (the async run time's workers) installs the owner's stop
// token for as long as it runs that work; blocking operations that can give up early (HTTP
// transfers) poll it and end at once when a stop was requested, instead of holding the owner's
// end for as long as a silent peer stays silent.
//
// Thread contract: each thread has its own token; a ThreadStopScope is made and destroyed on the
// thread it governs. Threads without a scope are never asked to stop.

#include <stop_token>

namespace fw::os {

// Installs `token` for the calling thread until the scope ends (the previous one comes back).
class ThreadStopScope {
public:
  explicit ThreadStopScope(std::stop_token token);
  ~ThreadStopScope();
  ThreadStopScope(const ThreadStopScope&) = delete;
  ThreadStopScope& operator=(const ThreadStopScope&) = delete;

private:
  std::stop_token previous_;
};

// Whether the owner of the calling thread's work asked it to stop.
[[nodiscard]] bool stop_requested_for_this_thread() noexcept;

} // namespace fw::os
