/*
 * Runs the whole program on the headless backend for one test: the constructor points the XDG
 * folders at a temporary root, resets the shared headless controller, lets the caller adjust it,
 * starts the program's loop on its own thread and waits for setup to finish. The loop ends only
 * through stop(), which the destructor also calls, so every RunningApp ends with the thread
 * joined.
 */
#include "tests/integration/support/running_app.h"

#include "src/base/build_config.h"
#include "src/startup/app_main.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zanto::testing {

RunningApp::RunningApp(std::function<void(fw::headless::Controller&)> prepare) {
  std::filesystem::create_directories(runtime_dir());
  ::chmod(runtime_dir().c_str(), 0700);
  std::filesystem::create_directories(downloads());
  ::setenv("XDG_RUNTIME_DIR", runtime_dir().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root() / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root() / "data").c_str(), 1);
  ::setenv("XDG_DOWNLOAD_DIR", downloads().c_str(), 1);
  // The reset comes before `prepare` so that whatever `prepare` sets is not wiped before the
  // program reads it.
  fw::headless::controller().reset_environment();
  if (prepare)
    prepare(fw::headless::controller());
  // The loop's result lands in exit_code_ only after run returns, and stop reads it only after the
  // join.
  loop_ = std::thread(
      [this] { exit_code_ = zanto::exit_status(zanto::run(fw::headless::create_platform())); });
  if (!fw::headless::controller().wait_until_ready())
    ADD_FAILURE() << "the program did not finish its setup";
}

int RunningApp::stop(int code) {
  // stopped_ lets stop run once, so the destructor after an explicit stop neither quits nor joins
  // again; later calls ignore `code` and answer the first exit code.
  if (!stopped_) {
    stopped_ = true;
    fw::headless::controller().quit(code);
    loop_.join();
  }
  return exit_code_;
}

RunningApp::~RunningApp() {
  stop();
}

} // namespace zanto::testing
