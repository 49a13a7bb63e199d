#pragma once

// Installs one version of a program beside the running one and switches to it with a single
// rename, so that an interruption at any moment leaves either the old or the new version
// complete, never a mix.
//
// The layout under `root` (for example PREFIX/lib/zanto-desktop):
//   <folder>/...            one complete program tree per installed version
//   current -> <folder>     relative link; the program is always started through it
//   .lock                   held while an installation runs
//   .staging-<version>      a tree being written (only a crash leaves one behind)
//   .current.new            the next link before it replaces `current` (likewise)
// <folder> is the version, or "<version>~N" when that version is the current one (a reinstall).
//
// Thread contract: blocking (file writes and fsync); any thread. Concurrent installations into
// one root, from threads or processes, are refused by the lock rather than interleaved.

#include "framework/core/error.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace fw::os {

// The points after which an installation can be interrupted, in order.
enum class SwapStep {
  cleaned_leftovers, // an earlier attempt's remains are gone
  tree_written,      // the staging folder holds the new tree
  tree_synced,       // every file and folder of it is on disk
  folder_renamed,    // it has its version folder name
  link_written,      // .current.new points at it
  link_swapped,      // current points at it: the new version is installed
  old_removed,       // the previous version is gone
};

// Called after each step. An error stops the installation right there, the way a crash would,
// and is returned as the installation's result; tests use it to interrupt at every step.
using SwapFaultHook = std::function<Result<>(SwapStep)>;

// Fills the given (existing, empty) folder with the new version's files.
using TreeWriter = std::function<Result<>(const std::filesystem::path& folder)>;

// The longest version an installation can name its folder after. The updater refuses longer
// versions when it reads a manifest, so a check never announces what an installation refuses.
inline constexpr std::size_t kMaxVersionNameLength = 64;

// A version usable as a folder name: 1 to kMaxVersionNameLength characters of [0-9A-Za-z.+_-]
// starting with a digit ("~" is reserved for reinstalls).
[[nodiscard]] bool is_usable_version(std::string_view version);

// The folder `current` points at, if it names an existing folder inside `root`.
[[nodiscard]] std::optional<std::filesystem::path>
current_version_folder(const std::filesystem::path& root);

// Installs `version` under `root` (created if missing) and makes it current. Returns the new
// version folder. Where `root` is not writable the answer is an error and nothing changes.
[[nodiscard]] Result<std::filesystem::path>
install_version(const std::filesystem::path& root, std::string_view version,
                const TreeWriter& write_tree, const SwapFaultHook& after_step = {});

// A TreeWriter step: copies the tree at `from` (regular files, folders and links; other kinds
// are refused) into `to`, keeping permission bits.
[[nodiscard]] Result<> copy_tree(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

// Points `link` at `target` atomically: a new link beside it, renamed over it.
[[nodiscard]] Result<> replace_symlink(const std::filesystem::path& link,
                                       const std::filesystem::path& target);

} // namespace fw::os
