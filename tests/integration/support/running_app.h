#pragma once

#include "framework/backends/headless/headless.h"
#include "src/base/build_config.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace zanto::testing {

// Where the program's loader page lives.
inline const std::string kLoader = "app://localhost/index.html";

// The whole program running on the headless backend inside the test process: its event loop on
// a thread of its own, its folders (roaming, local, Downloads and the single-instance runtime
// folder) in a temporary folder. Stops the program when destroyed.
class RunningApp {
public:
  // `prepare` changes the test environment after it was reset and before the program starts.
  explicit RunningApp(std::function<void(fw::headless::Controller&)> prepare = {});
  ~RunningApp();
  RunningApp(const RunningApp&) = delete;
  RunningApp& operator=(const RunningApp&) = delete;

  fw::headless::Controller& page() { return fw::headless::controller(); }
  fw::AppHandle app() { return fw::headless::controller().app(); }
  const std::filesystem::path& root() const { return root_.path(); }
  std::filesystem::path roaming() const {
    return root_.path() / "config" / std::string(build_config::kAppIdentifier);
  }
  std::filesystem::path local() const {
    return root_.path() / "data" / std::string(build_config::kAppIdentifier);
  }
  std::filesystem::path downloads() const { return root_.path() / "Downloads"; }
  std::filesystem::path runtime_dir() const { return root_.path() / "runtime"; }
  // Stops the loop and answers the program's exit code.
  int stop(int code = 0);

private:
  test::TempDir root_ = test::TempDir::create().value();
  std::thread loop_;
  int exit_code_ = -1;
  bool stopped_ = false;
};

} // namespace zanto::testing
