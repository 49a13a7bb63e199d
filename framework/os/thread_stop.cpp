/*
 * Keeps the calling thread's stop token in a thread_local; a scope swaps its token in and puts the
 * previous one back when it ends, so scopes nest.
 */
#include "framework/os/thread_stop.h"

#include <utility>

namespace fw::os {
namespace {
thread_local std::stop_token current_token;
} // namespace

ThreadStopScope::ThreadStopScope(std::stop_token token)
    : previous_(std::exchange(current_token, std::move(token))) {}

ThreadStopScope::~ThreadStopScope() {
  current_token = std::move(previous_);
}

bool stop_requested_for_this_thread() noexcept {
  return current_token.stop_requested();
}

} // namespace fw::os
