#pragma once

#include "src/base/command_row.h"

namespace zanto {

// Sign-in's commands: auth_begin_google, auth_begin_apple, auth_take_result, auth_cancel and
// auth_sign_out. Each reads the AuthService or AuthOutbox the setup step registered.
CommandRows auth_command_rows();

} // namespace zanto
