/*
 * Runs context_thread_main on a separate pthread with an 8 MiB stack and hands its result back to
 * the caller, which blocks in pthread_join until that thread ends. A ContextJob on the caller's
 * stack is the only shared state: the thread fills either context or failed, and the caller reads
 * them only after the join. Startup seams can force a thread-creation error or a build failure.
 */
#include "src/lib/context_thread.h"

#include "src/context/app_context.h"
#include "src/lib/startup_seams.h"

#include <cstring>
#include <optional>
#include <pthread.h>

namespace zanto {

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// The caller joins before returning, so the pointer the thread receives stays valid for the
// thread's whole life.
struct ContextJob {
  std::optional<fw::Result<fw::Context>> context;
  bool failed = false;
};

void* context_thread_entry(void* raw) {
  auto* job = static_cast<ContextJob*>(raw);
  pthread_setname_np(pthread_self(), "zanto-context");
  try {
    if (startup_seams().fail_context_build)
      throw std::runtime_error("injected");
    job->context = context_thread_main(embedded_shell_assets());
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

} // namespace

fw::Result<fw::Context> build_context_on_own_thread() {
  ContextJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread;
  // A nonzero seam value skips pthread_create and is reported as its error, e.g. 11 gives "... (os
  // error 11)".
  int error = startup_seams().context_thread_error;
  if (error == 0)
    error = pthread_create(&thread, &attributes, context_thread_entry, &job);
  // Destroyed before the error check, so both paths release the attributes.
  pthread_attr_destroy(&attributes);
  if (error != 0)
    return fw::fail(fw::ErrorKind::Unavailable,
                    std::string("unable to create thread with 8MiB stack: ") +
                        std::strerror(error) + " (os error " + std::to_string(error) + ")");
  pthread_join(thread, nullptr);
  if (job.failed || !job.context)
    return fw::fail("the generated application context failed during its creation");
  return std::move(*job.context);
}

} // namespace zanto
