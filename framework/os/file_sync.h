#pragma once

// Pushes files and folders to the disk, so that a rename that follows can not be seen before the
// data it publishes.
//
// Thread contract: blocking; any thread.

#include "framework/core/error.h"

#include <filesystem>

namespace fw::os {

// fsync of one file or folder (a folder's fsync makes its entries' creation and renames durable).
[[nodiscard]] Result<> sync_path(const std::filesystem::path& path);

// fsync of every regular file and folder in the tree at `root` (links are not followed), the
// folders after their contents.
[[nodiscard]] Result<> sync_tree(const std::filesystem::path& root);

} // namespace fw::os
