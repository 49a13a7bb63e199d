/*
 * Runs the context build on a named thread with an 8 MiB stack and waits for it, turning each
 * outcome into a start-up error. A thread that cannot start answers Unavailable; any other failure
 * answers one fixed message.
 */
#include "src/startup/context_thread.h"

#include "framework/os/system_error.h"
#include "framework/os/thread_with_stack.h"
#include "src/startup/app_context.h"
#include "src/startup/startup_seams.h"

#include <optional>
#include <stdexcept>

namespace zanto {

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

fw::Error thread_not_started(const std::string& reason) {
  return {fw::ErrorKind::Unavailable, "unable to create thread with 8MiB stack: " + reason};
}

} // namespace

fw::Result<fw::Context> build_context_on_own_thread() {
  // A nonzero error code set in the seams fails here, as if the thread could not be created, and
  // reports that code's system text.
  if (const int injected = startup_seams().context_thread_error; injected != 0)
    return std::unexpected(thread_not_started(fw::os::system_error_text(injected)));

  std::optional<fw::Result<fw::Context>> context;
  auto ran = fw::os::run_on_thread_with_stack(kContextStackBytes, "zanto-context", [&] {
    if (startup_seams().fail_context_build)
      throw std::runtime_error("injected");
    context = context_thread_main(embedded_shell_assets());
  });
  if (!ran && ran.error().kind == fw::os::ThreadError::Kind::NotStarted)
    return std::unexpected(thread_not_started(ran.error().message));
  // Any other thread error, such as the injected throw, and a body that left no result both end in
  // the generic message.
  if (!ran || !context)
    return fw::fail("the generated application context failed during its creation");
  return std::move(*context);
}

} // namespace zanto
