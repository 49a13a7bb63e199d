// The program on the headless backend, for tests that start it as a separate process.
#include "framework/backends/headless/headless.h"
#include "src/startup/app_main.h"

int main() {
  return zanto::exit_status(zanto::run(fw::headless::create_platform()));
}
