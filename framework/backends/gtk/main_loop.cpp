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
  if (!accepting_) {
    unrun_.push_back(std::move(task));
    return;
  }
  auto* owned = new Task{this, std::move(task)};
  // The lock is held while the source is added, so `dispatch` (which takes it) can never run
  // before the id is recorded.
  owned->source =
      g_idle_add_full(G_PRIORITY_DEFAULT, &TaskQueue::dispatch, owned, &TaskQueue::destroy);
  pending_.emplace(owned->source, owned);
}

int TaskQueue::dispatch(void* data) {
  auto* task = static_cast<Task*>(data);
  {
    std::scoped_lock lock(task->queue->mutex_);
    task->queue->pending_.erase(task->source);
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
    for (auto& [source, task] : pending_) {
      unrun_.push_back(std::move(task->work));
      sources.push_back(source);
    }
    pending_.clear();
  }
  // Removing a source runs its destroy notify, which frees the task, its work already taken.
  for (unsigned source : sources)
    g_source_remove(source);
}

void TaskQueue::discard() {
  std::vector<std::function<void()>> unrun;
  {
    std::scoped_lock lock(mutex_);
    unrun.swap(unrun_);
  }
}

MainLoop::~MainLoop() {
  queue_->close();
  queue_->discard();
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
