/*
 * Assembles and runs the application. It checks the web-app origin, then registers plugins, the
 * menu, managed services and hooks on a builder. It builds the context on its own thread, then
 * builds and runs the app. exit_status turns the outcome into the process status and writes any
 * error line to standard error. Ended errors keep their kind and message, so a launch that handed
 * over exits with the status that error carries.
 */
#include "framework/plugins/deep_link/deep_link_plugin.h"
#include "framework/plugins/services/service_plugins.h"
#include "framework/plugins/single_instance/single_instance_plugin.h"
#include "framework/plugins/window_state/window_state_plugin.h"
#include "src/auth/create_auth_service.h"
#include "src/auth/outbox/auth_outbox.h"
#include "src/auth/sign_in_callbacks.h"
#include "src/auth/sign_in_clocks.h"
#include "src/base/web_app_origin.h"
#include "src/base/window_names.h"
#include "src/install/install_names.h"
#include "src/main_window/window_events.h"
#include "src/menu/app_menu.h"
#include "src/menu/menu_events.h"
#include "src/quick_ask/outbox.h"
#include "src/startup/app_main.h"
#include "src/startup/context_thread.h"
#include "src/startup/dispatcher.h"
#include "src/startup/startup_seams.h"
#include "src/updates/pending_update.h"
#ifdef ZANTO_TEST_BUILD
#include "src/startup/test_version.h"
#endif

#include <cstdio>

namespace zanto {

namespace {
// The status of a start-up that cannot go on.
constexpr int kFatalStatus = 101;
} // namespace

int exit_status(const fw::Result<int>& outcome) {
  if (outcome)
    return *outcome;
  const fw::Error& error = outcome.error();
  if (!error.message.empty())
    std::fprintf(stderr, "%s\n", error.message.c_str());
  // Flushing every output stream here means the error line and any buffered output are written
  // before main returns the status.
  std::fflush(nullptr);
  // For example, an Ended error carrying exit_status 0 answers 0, while any other error answers
  // 101.
  return error.kind == fw::ErrorKind::Ended ? error.exit_status : kFatalStatus;
}

namespace {

fw::WindowStateOptions quick_ask_excluded() {
  fw::WindowStateOptions options;
  options.denylist = {kQuickAskWindow};
  return options;
}

} // namespace

fw::Result<int> run(std::unique_ptr<fw::Platform> platform) {
  // An origin failure passes through unchanged, and its message becomes the whole line for
  // standard error.
  if (auto origin = check_app_origin(); !origin)
    return std::unexpected(origin.error());
  fw::Builder builder(std::move(platform));
  builder.plugin(std::make_shared<fw::SingleInstancePlugin>(on_second_instance))
      .plugin(std::make_shared<fw::DeepLinkPlugin>())
      .plugin(std::make_shared<fw::OpenerPlugin>(fw::OpenerPlugin::LinkScript::Off))
      .plugin(std::make_shared<fw::NotificationPlugin>(fw::NotificationPlugin::Identity{
          std::string(kIconName), std::string(kDesktopEntryName)}))
      // Quick Ask places itself near the cursor every time; remembering it would fight that.
      .plugin(std::make_shared<fw::WindowStatePlugin>(quick_ask_excluded()))
      .plugin(std::make_shared<fw::GlobalShortcutPlugin>());
  // "zanto:command", the sign-in results and "zanto:update-ready" come from the program alone.
  builder.reserve_events("zanto:");
  builder.menu(build_app_menu);
  builder.on_menu_event(on_app_menu_event);
  // The auth service is created before the context thread runs, so an auth failure stops start-up
  // before that work begins.
  auto auth_service = create_auth_service();
  if (!auth_service)
    return fw::fail(auth_service.error());
  builder.manage(std::move(*auth_service));
  builder.manage(std::make_shared<AuthOutbox>(sign_in_clocks().monotonic));
  builder.manage(std::make_shared<SignInCallbacks>());
  const SystemClock& clock = startup_seams().system_clock;
  builder.manage(clock ? std::make_shared<QuickAskOutbox>(clock)
                       : std::make_shared<QuickAskOutbox>());
  builder.manage(std::make_shared<PendingUpdate>());
  builder.on_window_event(on_window_event);
  builder.invoke_handler(invoke_handler);
  builder.setup(setup_app);

  // The builder is fully configured before the context exists; in test builds the version file
  // must be applied before build() takes the context.
  auto context = build_context_on_own_thread();
  if (!context)
    return std::unexpected(context.error());
#ifdef ZANTO_TEST_BUILD
  apply_test_version_file(*context);
#endif
  auto app = builder.build(std::move(*context));
  if (!app) {
    // An Ended error keeps its own message and status instead of getting the launch prefix.
    if (app.error().kind == fw::ErrorKind::Ended)
      return std::unexpected(app.error());
    return fw::fail(app.error().kind, "Could not launch Zanto: " + app.error().message);
  }
  auto code = app->run();
  if (!code)
    return fw::fail(code.error().kind, "error while running application: " + code.error().message);
  return code;
}

} // namespace zanto
