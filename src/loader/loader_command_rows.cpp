/*
 * Lists the loader's one command, probe_web_app, run as a task so its blocking probe stays off the
 * main thread.
 */
#include "src/loader/loader_command_rows.h"

#include "src/loader/probe.h"

namespace zanto {

CommandRows loader_command_rows() {
  return {{"probe_web_app", Runs::AsTask, probe_web_app}};
}

} // namespace zanto
