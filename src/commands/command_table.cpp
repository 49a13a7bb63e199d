#include "src/commands/command_table.h"

namespace zanto {

const std::vector<CommandRow>& command_table() {
  static const std::vector<CommandRow> table = {};
  return table;
}

} // namespace zanto
