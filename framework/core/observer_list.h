#pragma once

#include "framework/core/subscription.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace fw {

// Callbacks subscribed from any thread and called by their owner (the application's from the main
// thread). The callbacks are copied out before they run, so a callback may subscribe or
// unsubscribe without deadlock.
template <class Callback>
class ObserverList : public std::enable_shared_from_this<ObserverList<Callback>> {
public:
  Subscription add(Callback callback) {
    std::uint64_t id;
    {
      std::lock_guard lock(mutex_);
      id = next_id_++;
      callbacks_.emplace(id, std::move(callback));
    }
    return Subscription([weak = this->weak_from_this(), id] {
      if (auto list = weak.lock())
        list->remove(id);
    });
  }

  std::vector<Callback> snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<Callback> copies;
    copies.reserve(callbacks_.size());
    for (const auto& [id, callback] : callbacks_)
      copies.push_back(callback);
    return copies;
  }

  // Drops every callback, outside the lock (their captures may unsubscribe).
  void clear() {
    std::map<std::uint64_t, Callback> dropped;
    {
      std::lock_guard lock(mutex_);
      dropped.swap(callbacks_);
    }
  }

private:
  void remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    callbacks_.erase(id);
  }

  mutable std::mutex mutex_;
  std::map<std::uint64_t, Callback> callbacks_;
  std::uint64_t next_id_ = 1;
};

template <class Callback> std::shared_ptr<ObserverList<Callback>> make_observer_list() {
  return std::make_shared<ObserverList<Callback>>();
}

} // namespace fw
