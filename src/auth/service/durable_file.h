#pragma once

#include <filesystem>
#include <system_error>

namespace zanto::auth {

// Creates `path` as an empty regular file (emptying one that exists; a symbolic link there is
// refused rather than followed) and pushes the file and its folder's entry for it to stable
// storage before answering. The folder must exist.
// Thread contract: blocking file-system calls; any thread.
[[nodiscard]] std::error_code create_empty_file_durably(const std::filesystem::path& path);

} // namespace zanto::auth
