// The program with one start-up failure injected, named by the first argument.
#include "framework/backends/headless/headless.h"
#include "src/startup/app_main.h"
#include "src/startup/startup_seams.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

// An absent first argument gives an empty mode, which matches no branch and ends with status 2;
// only "none" runs the program with no failure set.
int main(int argc, char** argv) {
  std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "context-thread")
    zanto::startup_seams().context_thread_error = EAGAIN;
  else if (mode == "context-build")
    zanto::startup_seams().fail_context_build = true;
  else if (mode == "platform")
    fw::headless::controller().fail_platform_init("the display cannot be opened");
  else if (mode == "tray")
    fw::headless::controller().fail_tray(true);
  else if (mode != "none") {
    // Any other name is refused before the program starts, so a mistyped mode cannot pass for a
    // normal run.
    std::fprintf(stderr, "unknown mode\n");
    return 2;
  }
  // The chosen failure is set before run is called.
  return zanto::exit_status(zanto::run(fw::headless::create_platform()));
}
