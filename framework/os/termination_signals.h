#pragma once

// Ending the program in order when it is asked to end: SIGTERM (what a desktop session sends at
// logout), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away) would otherwise kill
// the process at once, before it saves anything.
//
// While a TerminationWatch exists, the first of these signals reaches its callback on the
// watch's own thread (the handler only writes to a pipe, which is all a handler may safely do);
// the callback asks the program to end. A signal the process inherited as ignored (SIGINT and
// SIGHUP under nohup, or from a launcher that wants them ignored) stays ignored. Ending never
// hangs on a stuck exit: a second signal, or the end not coming within `limit` of the first,
// ends the process as the signal would have without a handler.
//
// Thread contract: at most one watch per process (the handlers are process-wide); make and
// destroy it on one thread. The callback runs on the watch's thread. The destructor stops that
// thread, waits for it and puts the earlier dispositions back.

#include "framework/os/unique_fd.h"
#include "framework/os/wake_event.h"

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace fw::os {

class TerminationWatch {
public:
  using Callback = std::function<void(int signal)>;

  // Fails when another watch exists or the pipe or thread cannot be made; nothing is changed
  // then.
  [[nodiscard]] static std::expected<std::unique_ptr<TerminationWatch>, std::string>
  start(Callback on_signal, std::chrono::milliseconds limit);
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

private:
  TerminationWatch(UniqueFd read_end, UniqueFd write_end, WakeEvent stop, Callback on_signal,
                   std::chrono::milliseconds limit);
  void watch();

  UniqueFd read_end_;
  UniqueFd write_end_;
  WakeEvent stop_;
  Callback on_signal_;
  std::chrono::milliseconds limit_;
  std::thread thread_;
};

} // namespace fw::os
