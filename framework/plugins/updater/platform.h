#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fw::updater {

// What a build names itself in a release manifest and in the endpoint's placeholders.
struct Platform {
  std::string os;   // "windows", "linux"
  std::string arch; // "x86_64", "aarch64"
  // How the build was packaged ("nsis", "zip", ...); empty for a build without one.
  std::optional<std::string> installer_kind;
};

// The platform compiled into this build (CMake: ZANTO_UPDATER_OS, _ARCH, _INSTALLER_KIND).
// The Windows build is windows-x86_64-nsis; the Linux build installs a zip of program files
// into a user-writable prefix and is linux-x86_64-zip.
[[nodiscard]] Platform build_platform();

// The manifest's "platforms" keys to try, in order: os-arch-kind, then os-arch. A build without
// an installer kind has only the second.
[[nodiscard]] std::vector<std::string> platform_keys(const Platform& platform);

} // namespace fw::updater
