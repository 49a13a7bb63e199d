#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zanto::auth {

// The empty guard file that marks "nothing pending" for one credential-store entry: while it
// exists, whatever the store holds under that entry counts as absent. It lies at
// service_folder / entry_name, service_folder being the guards folder / the service name.
// Thread contract: blocking file-system calls; any thread. No lock of its own.

// Creates the folder (and those above it) and the empty guard, replacing whatever stood at its
// place (an earlier guard with content, a link), flushed to stable storage with its folder
// before answering. Failure: kCouldNotWriteGuard.
[[nodiscard]] std::expected<void, std::string>
write_sign_out_guard(const std::filesystem::path& service_folder, std::string_view entry_name);

// Whether the guard exists. Failure to find out: kCouldNotCheckGuard.
[[nodiscard]] std::expected<bool, std::string>
has_sign_out_guard(const std::filesystem::path& service_folder, std::string_view entry_name);

// Removes the guard; one that does not exist is success. Failure: kCouldNotRemoveGuard.
[[nodiscard]] std::expected<void, std::string>
remove_sign_out_guard(const std::filesystem::path& service_folder, std::string_view entry_name);

} // namespace zanto::auth
