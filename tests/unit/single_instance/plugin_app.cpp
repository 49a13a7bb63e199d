// A headless application with the single-instance and deep-link plug-ins, launched as real
// processes by plugin_app_test. Lines on standard output:
//   "ready <start-up links as JSON, or null>"     once the loop runs
//   "second-instance <{args, cwd, on_main_thread}>" per later launch
//   "deep-link <links as JSON>"                   per delivered batch
// The application ends when standard input closes. A later launch prints nothing: it ends in
// the single-instance plug-in's initialize().

#include "framework/backends/headless/headless.h"
#include "framework/core/app.h"
#include "framework/plugins/deep_link/deep_link_plugin.h"
#include "framework/plugins/single_instance/single_instance_plugin.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

std::mutex output_mutex;

void say(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::cout << line << std::endl;
}

} // namespace

int main() {
  const auto main_thread = std::this_thread::get_id();

  fw::Context context;
  context.config.identifier = "test.plugin-app";
  context.config.plugins["deep-link"] =
      fw::Json::parse(R"({"desktop": {"schemes": ["zanto-desktop"]}})");

  auto deep_link = std::make_shared<fw::DeepLinkPlugin>();
  auto single_instance = std::make_shared<fw::SingleInstancePlugin>(
      [deep_link, main_thread](fw::AppHandle, std::vector<std::string> args, std::string cwd) {
        say("second-instance " +
            fw::Json{{"args", args},
                     {"cwd", cwd},
                     {"on_main_thread", std::this_thread::get_id() == main_thread}}
                .dump());
        deep_link->handle_args(args);
      });

  const auto deep_links = deep_link->on_open_url(
      [](std::vector<std::string> urls) { say("deep-link " + fw::Json(urls).dump()); });
  fw::Builder builder(fw::headless::create_platform());
  builder.plugin(single_instance).plugin(deep_link).setup([deep_link](fw::AppHandle app) {
    auto current = deep_link->get_current();
    say("ready " + (current ? fw::Json(*current) : fw::Json()).dump());
    std::thread([app] {
      for (std::string line; std::getline(std::cin, line);) {
      }
      app.exit(0);
    }).detach();
    return fw::Result<>{};
  });
  auto app = builder.build(std::move(context));
  if (!app && app.error().kind == fw::ErrorKind::Ended) {
    // A later launch: this `main` ends as the plug-in decided, as the program's does.
    if (!app.error().message.empty())
      std::fprintf(stderr, "%s\n", app.error().message.c_str());
    return app.error().exit_status;
  }
  if (!app) {
    say("build-error " + app.error().message);
    return 3;
  }
  return app->run().value_or(-1);
}
