#pragma once

// Installing a verified update package. The Linux build receives a zip of one version folder's
// program files (bin/<program>) for a copy installed into a user-writable prefix with the
// version-swap layout (framework/os/version_swap.h); the package is unpacked into a new version
// folder beside the running one and switched to with one rename.
//
// A Windows build would install differently: take the NSIS or MSI installer out of the package
// (directly, or from inside a zip), write it to a private temporary file, launch it through the
// shell with the updater's installer arguments and end the process with status 0 once the launch
// has succeeded. That backend is not part of this tree.
//
// Thread contract: blocking (file writes and fsync); any worker thread.

#include "framework/os/version_swap.h"
#include "framework/plugins/updater/error.h"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fw::updater {

// Bounds on what a package may make the installer write.
inline constexpr std::size_t kMaxPackageEntries = 4096;
inline constexpr std::uint64_t kMaxUnpackedBytes = 1024ull * 1024 * 1024; // 1 GiB in all
inline constexpr std::size_t kMaxEntryPathBytes = 1024;

// Where the running program is installed: the version-swap root (PREFIX/lib/<name>) and the
// program's path inside a version folder ("bin/<name>").
struct InstallLocation {
  std::filesystem::path root;
  std::filesystem::path program;
};

// The running program's installation, read from the executable's own path: it must lie at
// ROOT/<version folder>/<program> with ROOT/current pointing at that folder. Empty for a program
// that was not installed that way (a build tree, a system package).
[[nodiscard]] std::optional<InstallLocation> running_install_location();

// What an install step that returns leaves to do: start this program in place of the running one.
struct InstalledProgram {
  std::filesystem::path program;
};

// Unpacks `package` (a zip archive) into a new version folder of `location.root` and makes it
// current, then answers the program to start. Refuses, before anything is switched: entries with
// absolute paths, "." or ".." components, backslashes or NUL bytes, links, devices and other
// special files, duplicate names, more than kMaxPackageEntries entries, more than
// kMaxUnpackedBytes unpacked, and a package without `location.program` as an executable file.
// Permission bits are kept without set-id bits or group/other write. A location that is not
// writable fails with nothing changed.
[[nodiscard]] std::expected<InstalledProgram, Error>
install_zip_package(const InstallLocation& location, std::string_view version,
                    std::string_view package, const os::SwapFaultHook& after_step = {});

// The program to start after an installation under `location`: PREFIX/bin/<name> where it is the
// install step's link to ROOT/current/<program>, otherwise ROOT/current/<program>. Either way
// the path goes through the `current` link, so the version just made current is the one started.
[[nodiscard]] std::filesystem::path program_to_restart(const InstallLocation& location);

} // namespace fw::updater
