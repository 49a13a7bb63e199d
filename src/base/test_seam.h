#pragma once

#include <mutex>
#include <utility>

namespace zanto {

// A value that tests set and the program reads, from any thread: how a test build reaches what
// a real run cannot be made to show on demand (a clock, a wait, an address). Release builds
// declare none.
template <class T>
class TestSeam {
public:
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  [[nodiscard]] T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

private:
  mutable std::mutex mutex_;
  T value_{}; // guarded by mutex_
};

} // namespace zanto
