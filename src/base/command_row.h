#pragma once

// The shape of one command of the program: each feature exports its rows, the start-up's command
// table joins them.

#include "framework/core/invoke.h"

#include <functional>
#include <string_view>
#include <vector>

namespace zanto {

// InPlace bodies run on the main thread and must not wait on anything; a body that waits on the
// network, a desktop service (the keyring) or the disk runs AsTask on the async run time and
// answers from there.
enum class Runs { InPlace, AsTask };

// One command: its exact name, where it runs, and its body. The body reads its arguments in the
// table's order and answers a JSON value or a user-facing message, or, to answer later without
// holding the dispatcher's thread, moves `responder` out of the call (what it returns is then
// unused).
struct CommandRow {
  std::string_view name;
  Runs runs;
  std::function<fw::Result<fw::Json>(fw::Invocation&)> body;
};

using CommandRows = std::vector<CommandRow>;

// Reads arguments in order; the first failure is the answer.
#define ZANTO_TRY(var, expr)                                                                      \
  auto var = (expr);                                                                              \
  if (!var)                                                                                       \
    return std::unexpected(var.error());

} // namespace zanto
