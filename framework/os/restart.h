#pragma once

// Replacing the running program with a fresh start of itself.
// Thread contract: safe from any thread; restart_self does not return when it succeeds.

#include <expected>
#include <string>
#include <vector>

namespace fw::os {

// The arguments this process was started with, the program name first.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> current_command_line();

// Flushes the C streams and replaces this process with `program`, started with this process's
// arguments and standard streams; every other descriptor is closed by the exec. Returns only on
// failure, answering the reason (the descriptors are then still open, marked close-on-exec).
[[nodiscard]] std::string restart_as(const std::string& program);

// Whether restart_as(program) could start: this process's command line reads and `program` is
// an executable file. Answers the reason when not.
[[nodiscard]] std::expected<void, std::string> check_restart_as(const std::string& program);

// restart_as with this very program.
[[nodiscard]] std::string restart_self();

// A process started by restart_as inherits the children of the one it replaced (WebKit's helper
// processes), which end once their connections close; nobody would wait for them, so they would
// stay as zombies. Call once at start, before starting any child: waits for every child that
// exists now on a background thread of its own.
void reap_children_of_earlier_self();

} // namespace fw::os
