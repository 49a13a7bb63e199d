#pragma once

// Calls into a service that may never answer (a keyring behind a frozen bus, a daemon waiting for
// a prompt nobody sees), made one at a time on a thread of their own in the order they were
// made, while each caller waits at most its own time limit.
//
// A caller whose limit passes first is answered NoAnswer. Its call, if already under way, is
// handed the caller's `give_up` hook (run on the caller's thread, for example to cancel the
// call) and left to return on its own; a call not yet started is never run, so no stale call
// lands after the ones made later. A call that never returns holds only this worker's thread:
// the calls behind it time out in turn.
//
// Thread contract: `run` may be called from any thread and blocks for at most `limit`. A call
// may finish after `run` returned, so it must own whatever it writes. The destructor never
// waits: the thread ends on its own once the call it is running returns.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fw::os {

class SerialCallWorker {
public:
  enum class Outcome { Done, NoAnswer };

  // `thread_name`: at most 15 bytes are kept.
  explicit SerialCallWorker(std::string thread_name);
  ~SerialCallWorker();
  SerialCallWorker(const SerialCallWorker&) = delete;
  SerialCallWorker& operator=(const SerialCallWorker&) = delete;

  // NoAnswer also when the worker's thread cannot be started.
  [[nodiscard]] Outcome run(std::function<void()> call, std::chrono::milliseconds limit,
                            const std::function<void()>& give_up = {});

  // `call`'s value, or nullopt when it did not answer within `limit`.
  template <class T>
  [[nodiscard]] std::optional<T> answer(std::function<T()> call, std::chrono::milliseconds limit,
                                        const std::function<void()>& give_up = {}) {
    auto slot = std::make_shared<std::optional<T>>();
    if (run([slot, call = std::move(call)] { *slot = call(); }, limit, give_up) != Outcome::Done)
      return std::nullopt;
    return std::move(*slot);
  }

  struct State;

private:
  std::string thread_name_;
  std::shared_ptr<State> state_;
};

} // namespace fw::os
