/*
 * Joins every feature's command rows into one table, built on the first call through a
 * function-local static and shared afterwards.
 */
#include "src/startup/command_table.h"

#include "src/auth/auth_command_rows.h"
#include "src/commands/shell_command_rows.h"
#include "src/loader/loader_command_rows.h"
#include "src/quick_ask/quick_ask_command_rows.h"
#include "src/settings/settings_command_rows.h"
#include "src/updates/update_command_rows.h"

#include <initializer_list>

namespace zanto {

const CommandRows& command_table() {
  static const CommandRows table = [] {
    CommandRows joined;
    // The dispatcher takes the first row with a matching name, so on a duplicate name an earlier
    // list here wins.
    for (auto&& rows : {shell_command_rows(), settings_command_rows(), loader_command_rows(),
                        auth_command_rows(), quick_ask_command_rows(), update_command_rows()})
      joined.insert(joined.end(), rows.begin(), rows.end());
    return joined;
  }();
  return table;
}

} // namespace zanto
