/*
 * Checks that a TerminationWatch passes the first SIGTERM, SIGINT or SIGHUP to its callback and
 * refuses a second watch while one is alive. It also checks that a signal which started out
 * ignored stays ignored. Once the watch is reset, the earlier dispositions must be back.
 */
#include "framework/os/termination_signals.h"

#include <csignal>
#include <future>
#include <gtest/gtest.h>

namespace fw::os {
namespace {

using namespace std::chrono_literals;

// Passing nullptr as the new action makes sigaction only report the current one, so reading the
// handler changes nothing.
void (*disposition(int signal))(int) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

// Sets a disposition for the test and puts the earlier one back after it.
class Disposition {
public:
  // Installs the handler with an empty mask and no flags, and keeps the prior action in previous_
  // for the destructor. Each instance is a const local in the loop body, so it is restored at the
  // end of its iteration, in reverse order of construction.
  Disposition(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction wanted {};
    wanted.sa_handler = handler;
    sigemptyset(&wanted.sa_mask);
    ::sigaction(signal_, &wanted, &previous_);
  }
  ~Disposition() { ::sigaction(signal_, &previous_, nullptr); }

private:
  int signal_;
  struct sigaction previous_ {};
};

TEST(TerminationWatch, TheFirstSignalReachesTheCallbackAndAnInheritedIgnoreIsKept) {
  struct Case {
    const char* name;
    int signal;
  };
  for (const Case c : {Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP}}) {
    SCOPED_TRACE(c.name);
    const Disposition defaults(c.signal, SIG_DFL);
    // The other two start ignored, as under nohup; SIGTERM is always heard.
    const Disposition hup(SIGHUP, c.signal == SIGHUP ? SIG_DFL : SIG_IGN);
    const Disposition interrupt(SIGINT, c.signal == SIGINT ? SIG_DFL : SIG_IGN);
    std::promise<int> received;
    auto watch = TerminationWatch::start([&](int signal) { received.set_value(signal); }, 60s);
    ASSERT_TRUE(watch) << watch.error();
    // The test expects a start while the first watch is alive to fail, so only one watch holds the
    // handlers at a time.
    EXPECT_FALSE(TerminationWatch::start([](int) {}, 60s)) << "two watches at once";
    if (c.signal != SIGHUP) {
      EXPECT_EQ(disposition(SIGHUP), SIG_IGN);
    }
    if (c.signal != SIGINT) {
      EXPECT_EQ(disposition(SIGINT), SIG_IGN);
    }
    // Sends the signal to this process. The callback fulfils the promise, and the future below
    // waits up to 60 seconds for it.
    ASSERT_EQ(::kill(::getpid(), c.signal), 0);
    auto answer = received.get_future();
    ASSERT_EQ(answer.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(answer.get(), c.signal);
    watch->reset();
    // The watch gone, the earlier dispositions are back.
    EXPECT_EQ(disposition(c.signal), SIG_DFL);
    EXPECT_EQ(disposition(SIGTERM), SIG_DFL);
  }
}

} // namespace
} // namespace fw::os
