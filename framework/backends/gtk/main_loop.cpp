#include "framework/backends/gtk/main_loop.h"

#include <gtk/gtk.h>
#include <vector>

namespace fw::gtk {

struct TaskQueue::Task {
  TaskQueue* queue;
  std::function<void()> work;
  unsigned source = 0;
};

void TaskQueue::post(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (!accepting_)
    return; // `task` is destroyed on return, as the contract says.
  auto* owned = new Task{this, std::move(task)};
  // The lock is held while the source is added, so `dispatch` (which takes it) can never run
  // before the id is recorded.
  owned->source =
      g_idle_add_full(G_PRIORITY_DEFAULT, &TaskQueue::dispatch, owned, &TaskQueue::destroy);
  pending_sources_.insert(owned->source);
}

int TaskQueue::dispatch(void* data) {
  auto* task = static_cast<Task*>(data);
  {
    std::scoped_lock lock(task->queue->mutex_);
    task->queue->pending_sources_.erase(task->source);
  }
  try {
    task->work();
  } catch (...) {
    // Exceptions must not unwind through GLib's C frames; the task's own error reporting is its
    // business.
  }
  return G_SOURCE_REMOVE;
}

void TaskQueue::destroy(void* data) {
  delete static_cast<Task*>(data);
}

void TaskQueue::close() {
  std::vector<unsigned> sources;
  {
    std::scoped_lock lock(mutex_);
    accepting_ = false;
    sources.assign(pending_sources_.begin(), pending_sources_.end());
    pending_sources_.clear();
  }
  // Removing a source runs its destroy notify, which frees the task and its captures.
  for (unsigned source : sources)
    g_source_remove(source);
}

MainLoop::~MainLoop() {
  queue_->close();
}

int MainLoop::run(std::function<void()> on_ready) {
  if (quit_requested_) {
    queue_->close();
    return exit_code_;
  }
  // Ahead of work posted before the loop started: the host expects its ready hook first.
  auto* ready = new std::function<void()>(std::move(on_ready));
  g_idle_add_full(
      G_PRIORITY_DEFAULT - 1,
      [](gpointer data) -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
      },
      ready, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  running_ = true;
  gtk_main();
  running_ = false;
  queue_->close();
  return exit_code_;
}

void MainLoop::quit(int code) {
  exit_code_ = code;
  quit_requested_ = true;
  if (running_)
    gtk_main_quit();
}

} // namespace fw::gtk
