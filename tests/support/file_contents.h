#pragma once

#include <filesystem>
#include <string>

namespace zanto::test {

// Every byte of the file at `path`; empty when it cannot be read.
[[nodiscard]] std::string file_contents(const std::filesystem::path& path);

} // namespace zanto::test
