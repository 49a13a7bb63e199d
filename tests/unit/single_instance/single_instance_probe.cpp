// A tiny program around the hand-over, so tests can launch it as real, separate processes.
//
//   single_instance_probe --id ID [--fallback-parent DIR] [--timeout-ms N]
//                         [--max-connections N] [--wait-for-go] [-- ARG...]
//
// The socket folder comes from XDG_RUNTIME_DIR as in a real program. One line on standard
// output tells what happened:
//   "primary <socket path>"  then one "request <json>" line per later launch, until standard
//                            input closes; exits 0
//   "handed-over"            exits 0
//   "error <kind> <message>" exits 1 for no-answer, 2 otherwise
// With --wait-for-go the probe first reads one line from standard input, so a test can release
// several launches at once.

#include "framework/plugins/common/process_arguments.h"
#include "framework/plugins/single_instance/hand_over.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

namespace si = fw::single_instance;

namespace {

std::mutex output_mutex;

void say(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::cout << line << std::endl;
}

const char* kind_name(si::HandOverFailure kind) {
  switch (kind) {
  case si::HandOverFailure::NoPrivateFolder:
    return "no-private-folder";
  case si::HandOverFailure::NoAnswer:
    return "no-answer";
  case si::HandOverFailure::System:
    return "system";
  }
  return "unknown";
}

} // namespace

int main(int argc, char** argv) {
  std::string identifier;
  auto options = si::HandOverOptions::from_environment();
  bool wait_for_go = false;
  si::LaunchRequest request;
  request.cwd = fw::process::working_directory();

  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--") {
      request.args.assign(argv + i + 1, argv + argc);
      break;
    }
    if (flag == "--wait-for-go") {
      wait_for_go = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::cerr << "missing value for " << flag << "\n";
      return 64;
    }
    const std::string value = argv[++i];
    if (flag == "--id")
      identifier = value;
    else if (flag == "--fallback-parent")
      options.folders.fallback_parent = value;
    else if (flag == "--timeout-ms")
      options.answer_timeout = std::chrono::milliseconds(std::stoi(value));
    else if (flag == "--max-connections")
      options.max_connections = static_cast<std::size_t>(std::stoul(value));
    else {
      std::cerr << "unknown flag " << flag << "\n";
      return 64;
    }
  }

  std::string line;
  if (wait_for_go && !std::getline(std::cin, line))
    return 65;

  auto role = si::hand_over_or_continue(identifier, request, options);
  if (!role) {
    say(std::string("error ") + kind_name(role.error().kind) + " " + role.error().message);
    return role.error().kind == si::HandOverFailure::NoAnswer ? 1 : 2;
  }
  if (std::holds_alternative<si::HandedOver>(*role)) {
    say("handed-over");
    return 0;
  }

  auto& primary = std::get<std::unique_ptr<si::PrimaryInstance>>(*role);
  say("primary " + primary->socket_path().string());
  primary->start([](si::LaunchRequest later) {
    say("request " + nlohmann::json{{"args", later.args}, {"cwd", later.cwd}}.dump());
  });
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
