/*
 * Finds the incoming command by name in the command table and runs its body, either inline or as a
 * runtime task, answering through the responder unless the body already settled it.
 */
#include "src/startup/dispatcher.h"

#include "framework/core/app.h"
#include "src/startup/command_table.h"

#include <algorithm>

namespace zanto {

bool invoke_handler(fw::Invocation& call) {
  const auto& table = command_table();
  auto row = std::find_if(table.begin(), table.end(),
                          [&](const CommandRow& r) { return r.name == call.command; });
  if (row == table.end())
    return false;

  if (row->runs == Runs::AsTask) {
    auto app = call.app();
    app.runtime().spawn(
        [body = row->body, call = std::make_shared<fw::Invocation>(std::move(call))]() mutable {
          auto answer = body(*call);
          if (!call->responder.settled())
            call->responder.respond(answer);
        });
    return true;
  }
  auto answer = row->body(call);
  // A body that answers later has taken the responder.
  if (!call.responder.settled())
    call.responder.respond(answer);
  return true;
}

} // namespace zanto
