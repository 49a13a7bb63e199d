/*
 * Assembles and runs the application. app_main and run pass the platform to run_until_exit, which
 * registers plugins and the window-event, command and setup handlers on a builder. It then builds
 * the context on its own thread, builds the app from it and runs its loop. run flushes all C
 * output streams and exits with the loop's code; a failed build prints one line on stderr and
 * leaves with status 101.
 */
#include "framework/plugins/deep_link/deep_link_plugin.h"
#include "framework/plugins/services/service_plugins.h"
#include "framework/plugins/single_instance/single_instance_plugin.h"
#include "framework/plugins/window_state/window_state_plugin.h"
#include "src/commands/dispatcher.h"
#include "src/lib/app_main.h"
#include "src/lib/context_thread.h"
#include "src/lib/window_events.h"

#include <cstdio>
#include <cstdlib>

namespace zanto {

void app_main(std::unique_ptr<fw::Platform> platform) {
  run(std::move(platform));
}

void run(std::unique_ptr<fw::Platform> platform) {
  int code = run_until_exit(std::move(platform));
  std::fflush(nullptr);
  std::exit(code);
}

namespace {

// Window-state options that leave window "quick-ask" out of remembered state.
fw::WindowStateOptions quick_ask_excluded() {
  fw::WindowStateOptions options;
  options.denylist = {"quick-ask"};
  return options;
}

} // namespace

int run_until_exit(std::unique_ptr<fw::Platform> platform) {
  fw::Builder builder(std::move(platform));
  builder.plugin(std::make_shared<fw::SingleInstancePlugin>(on_second_instance))
      .plugin(std::make_shared<fw::DeepLinkPlugin>())
      .plugin(std::make_shared<fw::OpenerPlugin>(fw::OpenerPlugin::LinkScript::Off))
      .plugin(std::make_shared<fw::NotificationPlugin>())
      // Quick Ask places itself near the cursor every time; remembering it would fight that.
      .plugin(std::make_shared<fw::WindowStatePlugin>(quick_ask_excluded()))
      .plugin(std::make_shared<fw::GlobalShortcutPlugin>());
  builder.on_window_event(on_window_event);
  builder.invoke_handler(invoke_handler);
  builder.setup(setup_app);

  // Blocks until the context thread has finished.
  fw::Context context = build_context_on_own_thread();
  auto app = builder.build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "Could not launch Zanto: %s\n", app.error().message.c_str());
    // _Exit flushes nothing and runs no atexit handlers, so stderr is flushed by hand first.
    std::fflush(stderr);
    std::_Exit(101);
  }
  return app->run();
}

} // namespace zanto
