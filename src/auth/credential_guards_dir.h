/*
 * Process-wide guards folder: the first set wins, and reads before that answer empty.
 */
#pragma once

#include <atomic>
#include <filesystem>

namespace zanto {

void set_credential_guards_dir(std::filesystem::path dir);
const std::filesystem::path& credential_guards_dir();

} // namespace zanto
