#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <vector>

namespace fw::gtk {

// The queue through which any thread hands work to the GTK main loop. Shared (not owned by the
// loop alone) so a closure that settles a page call later can still post safely after the
// platform is gone: its task is then dropped.
//
// A task that never runs is not destroyed when the loop ends but kept until `discard`, which the
// loop's owner calls once the windows are gone: a task often holds a page call's reply, and a
// reply dropped while its page still exists answers that page, which is about to go (a restart
// or a quit) and must hear nothing more.
//
// Thread contract: `post` from any thread; `close` and `discard` on the main thread.
class TaskQueue {
public:
  // Queues `task` to run on the main loop, in posting order. Kept unrun once the queue is closed.
  void post(std::function<void()> task);
  // Stops running work; the tasks still waiting, and those posted later, are kept unrun.
  void close();
  // Destroys the tasks kept unrun. Main thread, after the windows have gone.
  void discard();

private:
  struct Task;
  static int dispatch(void* data);
  static void destroy(void* data);

  std::mutex mutex_;
  bool accepting_ = true;
  std::map<unsigned, Task*> pending_;
  std::vector<std::function<void()>> unrun_;
};

// gtk_main with a start hook, an exit code and the shared task queue.
// Thread contract: main thread only, except `queue()` whose result is thread-safe.
class MainLoop {
public:
  MainLoop() : queue_(std::make_shared<TaskQueue>()) {}
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Runs until `quit`; `on_ready` runs once from the loop. Posted work queued before this call
  // runs once the loop starts. Returns the code given to `quit`.
  int run(std::function<void()> on_ready);
  void quit(int code);
  const std::shared_ptr<TaskQueue>& queue() const { return queue_; }

private:
  std::shared_ptr<TaskQueue> queue_;
  int exit_code_ = 0;
  bool running_ = false;
  bool quit_requested_ = false;
};

} // namespace fw::gtk
