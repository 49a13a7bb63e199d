#pragma once

// Running one job on a fresh thread whose stack size the caller chooses (the default size is the
// system's, often too small for deep recursion) and waiting for it.
//
// Thread contract: any thread may call; `job` runs on the new thread and the caller blocks until
// it returns. An exception thrown by `job` is caught there and answered as an error.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace fw::os {

struct ThreadError {
  enum class Kind {
    NotStarted, // the system refused the thread; `message` is system_error_text of its reason
    Threw,      // the job ended by an exception; `message` is its what() when it had one
  };
  Kind kind;
  std::string message;
};

// Runs `job` on a new thread named `name` (at most 15 bytes are kept) with `stack_bytes` of
// stack, and waits for it.
[[nodiscard]] std::expected<void, ThreadError>
run_on_thread_with_stack(std::size_t stack_bytes, const std::string& name,
                         const std::function<void()>& job);

} // namespace fw::os
