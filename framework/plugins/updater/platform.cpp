/*
 * Builds this build's platform identity from compile-time definitions and derives the manifest
 * keys to try, the most specific first.
 */
#include "framework/plugins/updater/platform.h"

namespace fw::updater {

Platform build_platform() {
  Platform platform{.os = ZANTO_UPDATER_OS, .arch = ZANTO_UPDATER_ARCH, .installer_kind = {}};
  // An empty kind definition leaves installer_kind empty, so platform_keys yields only os-arch.
  if (std::string kind = ZANTO_UPDATER_INSTALLER_KIND; !kind.empty()) {
    platform.installer_kind = std::move(kind);
  }
  return platform;
}

std::vector<std::string> platform_keys(const Platform& platform) {
  const std::string os_arch = platform.os + "-" + platform.arch;
  if (platform.installer_kind) {
    // For linux, x86_64 and zip this gives "linux-x86_64-zip" first, then "linux-x86_64".
    return {os_arch + "-" + *platform.installer_kind, os_arch};
  }
  return {os_arch};
}

} // namespace fw::updater
