#pragma once

// The single slot through which a Quick Ask text reaches the web application.
//
// Thread contract: put and take may be called from any thread. The lock is held only to read
// the clock and swap the entry (put) or to move the entry out (take); no other lock is taken
// while it is held.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace zanto {

// Wall-clock time as the system tells it; tests substitute their own.
using SystemClock = std::function<std::chrono::system_clock::time_point()>;

// How long a submitted text can still be taken.
inline constexpr std::chrono::seconds kQuickAskTextLifetime{1800};

class QuickAskOutbox {
public:
  explicit QuickAskOutbox(SystemClock clock = [] { return std::chrono::system_clock::now(); });

  // Keeps `text`, replacing any text not yet taken.
  void put(std::string text);
  // Empties the slot. Answers its text when fewer than 1800 whole seconds have passed since the
  // put; nothing when the slot was empty, the text is older, or the clock now reads earlier than
  // it did at the put.
  [[nodiscard]] std::optional<std::string> take();

private:
  struct Entry {
    std::chrono::system_clock::time_point time;
    std::string text;
  };

  SystemClock clock_;
  std::mutex mutex_;
  std::optional<Entry> entry_;
};

} // namespace zanto
