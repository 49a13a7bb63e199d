/*
 * Runs a job on a pthread made with a chosen stack size and joins it at once, so the Job on the
 * caller's stack outlives the thread. The thread names itself, runs the job and records any
 * exception message in that Job, which the caller reads after the join.
 */
#include "framework/os/thread_with_stack.h"

#include "framework/os/system_error.h"

#include <exception>
#include <optional>
#include <pthread.h>

namespace fw::os {
namespace {

struct Job {
  const std::function<void()>* run;
  std::string name;
  std::optional<std::string> thrown;
};

void* thread_entry(void* raw) {
  auto* job = static_cast<Job*>(raw);
  // Linux keeps at most 15 bytes of a thread name plus its terminator, and a longer name would
  // make the naming call fail.
  const std::string short_name = job->name.substr(0, 15);
  pthread_setname_np(pthread_self(), short_name.c_str());
  try {
    (*job->run)();
  } catch (const std::exception& error) {
    job->thrown = error.what();
  } catch (...) {
    job->thrown = "unknown exception";
  }
  return nullptr;
}

class ThreadAttributes {
public:
  ThreadAttributes() { pthread_attr_init(&attributes_); }
  ~ThreadAttributes() { pthread_attr_destroy(&attributes_); }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;
  pthread_attr_t* get() { return &attributes_; }

private:
  pthread_attr_t attributes_{};
};

} // namespace

std::expected<void, ThreadError> run_on_thread_with_stack(std::size_t stack_bytes,
                                                          const std::string& name,
                                                          const std::function<void()>& job) {
  Job state{&job, name, std::nullopt};
  ThreadAttributes attributes;
  // A refused stack size skips thread creation and is answered as NotStarted, the same as a
  // refused thread.
  int error = pthread_attr_setstacksize(attributes.get(), stack_bytes);
  pthread_t thread{};
  if (error == 0)
    error = pthread_create(&thread, attributes.get(), thread_entry, &state);
  if (error != 0)
    return std::unexpected(ThreadError{ThreadError::Kind::NotStarted, system_error_text(error)});
  pthread_join(thread, nullptr);
  if (state.thrown)
    return std::unexpected(ThreadError{ThreadError::Kind::Threw, *state.thrown});
  return {};
}

} // namespace fw::os
