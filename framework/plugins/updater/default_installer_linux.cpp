/*
 * Gives the default package installer on Linux: it installs a zip package where the program runs.
 */
#include "framework/plugins/updater/updater.h"

namespace fw {

PackageInstaller default_package_installer() {
  return [](std::string_view version, std::string_view package)
             -> std::expected<updater::InstalledProgram, updater::Error> {
    // Without such a location, no installation is attempted at all.
    const auto location = updater::running_install_location();
    if (!location)
      return std::unexpected(updater::Error{
          updater::ErrorKind::NotInstallable,
          "the program was not installed by its own install step, so it cannot replace itself"});
    return updater::install_zip_package(*location, version, package);
  };
}

} // namespace fw
