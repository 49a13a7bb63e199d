/*
 * Turns termination signals into ordinary calls on a thread of their own. start installs one
 * handler for SIGTERM, SIGINT and SIGHUP that writes the signal number as one byte into a
 * nonblocking pipe. The watch thread polls that pipe together with a stop event and hands the
 * first signal to the callback. Globals shared with the handler hold the pipe's write end, the
 * first signal and the dispositions to restore, while g_owner and g_watching allow one watch at a
 * time. The destructor stops and joins the thread before putting the dispositions back.
 */
#include "framework/os/termination_signals.h"

#include "framework/os/system_error.h"
#include "framework/os/wait_readable.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace fw::os {
namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

// Process-wide, as the handlers are: the pipe the handler writes to, whether a signal came
// already, and the dispositions to put back (indexed like kSignals; empty: left alone).
std::atomic<int> g_write_end{-1};
// The handler reads and writes it, so it is a sig_atomic_t; zero means no signal yet, and
// otherwise it holds the number of the first one.
volatile std::sig_atomic_t g_received = 0;
std::array<std::optional<struct sigaction>, kSignals.size()> g_previous;
std::mutex g_owner;
bool g_watching = false;

// Puts back the default action and raises the signal again, so the process ends with the status an
// unhandled signal gives; used for a second signal and for an expired limit.
void end_as_unhandled(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// Async-signal-safe only: sigaction, raise, write and errno.
void on_termination_signal(int signal) {
  // The handler may interrupt code between a failing call and its errno check, so errno is saved
  // and put back.
  const int saved_errno = errno;
  if (g_received != 0) {
    end_as_unhandled(signal);
  } else {
    g_received = signal;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] auto written = ::write(g_write_end.load(), &byte, 1);
  }
  errno = saved_errno;
}

void restore_dispositions() {
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    if (g_previous[i])
      ::sigaction(kSignals[i], &*g_previous[i], nullptr);
  g_previous = {};
}

} // namespace

std::expected<std::unique_ptr<TerminationWatch>, std::string>
TerminationWatch::start(Callback on_signal, std::chrono::milliseconds limit) {
  std::lock_guard lock(g_owner);
  if (g_watching)
    return std::unexpected("termination signals are watched already");
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    return std::unexpected("cannot create a pipe: " + system_error_text(errno));
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  auto stop = WakeEvent::create();
  if (!stop)
    return std::unexpected(stop.error());
  std::unique_ptr<TerminationWatch> watch(new TerminationWatch(
      std::move(read_end), std::move(write_end), std::move(*stop), std::move(on_signal), limit));
  // Published before any handler is installed, so a signal that arrives right after sigaction
  // already finds the pipe.
  g_write_end = watch->write_end_.get();
  g_received = 0;
  struct sigaction handler {};
  handler.sa_handler = &on_termination_signal;
  handler.sa_flags = SA_RESTART;
  // All three signals are blocked while the handler runs, so two different signals cannot both see
  // g_received at zero; the later one waits and then takes the unhandled path.
  sigemptyset(&handler.sa_mask);
  for (int signal : kSignals)
    sigaddset(&handler.sa_mask, signal);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction previous {};
    ::sigaction(kSignals[i], nullptr, &previous);
    // An inherited "ignore" is the launcher's wish; SIGTERM is the session's and always heard.
    if (kSignals[i] != SIGTERM && previous.sa_handler == SIG_IGN)
      continue;
    g_previous[i] = previous;
    ::sigaction(kSignals[i], &handler, nullptr);
  }
  try {
    watch->thread_ = std::thread([raw = watch.get()] { raw->watch(); });
  } catch (const std::system_error& error) {
    restore_dispositions();
    g_write_end = -1;
    return std::unexpected(std::string("cannot start the signal watch: ") + error.what());
  }
  g_watching = true;
  return watch;
}

TerminationWatch::TerminationWatch(UniqueFd read_end, UniqueFd write_end, WakeEvent stop,
                                   Callback on_signal, std::chrono::milliseconds limit)
    : read_end_(std::move(read_end)), write_end_(std::move(write_end)), stop_(std::move(stop)),
      on_signal_(std::move(on_signal)), limit_(limit) {}

TerminationWatch::~TerminationWatch() {
  stop_.signal();
  if (thread_.joinable())
    thread_.join();
  std::lock_guard lock(g_owner);
  restore_dispositions();
  g_write_end = -1;
  g_received = 0;
  g_watching = false;
}

void TerminationWatch::watch() {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  int received = 0;
  for (;;) {
    std::array<Watched, 2> watched{Watched{read_end_.get()}, Watched{stop_.fd()}};
    std::optional<std::chrono::milliseconds> timeout;
    if (deadline)
      timeout = std::max(std::chrono::milliseconds(0),
                         std::chrono::duration_cast<std::chrono::milliseconds>(
                             *deadline - std::chrono::steady_clock::now()));
    // A failed poll ends the watch thread.
    if (!wait_readable(watched, timeout))
      return;
    if (watched[1].ready)
      return;
    if (watched[0].ready) {
      unsigned char byte = 0;
      // Only the first byte starts the deadline and calls back; the loop then goes on, so the next
      // wait uses the deadline as its timeout.
      if (::read(read_end_.get(), &byte, 1) == 1 && received == 0) {
        received = byte;
        deadline = std::chrono::steady_clock::now() + limit_;
        on_signal_(received);
      }
      continue;
    }
    // For example, with a limit of 5000 ms and a signal at time 0, a wake at 5000 ms with nothing
    // ready ends the process here.
    if (deadline && std::chrono::steady_clock::now() >= *deadline) {
      // The orderly end did not come in time.
      end_as_unhandled(received);
      return;
    }
  }
}

} // namespace fw::os
