/*
 * Builds the framework context from compiled-in constants: product name, version and identifier,
 * content security policy, deep-link and updater plugin settings, package information, and the
 * permission tables resolved against the two local capabilities. context_thread_main only forwards
 * to build_app_context, so the same work can run on the dedicated context thread.
 */
#include "src/startup/app_context.h"

#include "src/base/build_config.h"
#include "src/startup/permissions.h"

namespace zanto {

fw::Result<fw::Context> build_app_context(fw::AssetSet assets) {
  fw::Context context;
  auto& config = context.config;
  config.product_name = "Zanto";
  config.version = std::string(build_config::kVersion);
  config.identifier = std::string(build_config::kAppIdentifier);
  config.content_security_policy =
      "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'";
  config.plugins["deep-link"] = {{"desktop", {{"schemes", {"zanto-desktop"}}}}};
  config.plugins["updater"] = {{"endpoints", {std::string(build_config::kUpdaterEndpoint)}},
                               {"pubkey", std::string(build_config::kUpdaterPublicKey)}};

  context.assets = std::move(assets);
  // The package version repeats the numeric parts of the config version; in test builds,
  // apply_test_version_file later overwrites both together.
  context.package =
      fw::PackageInfo{"Zanto",
                      fw::SemVer{build_config::kVersionMajor, build_config::kVersionMinor,
                                 build_config::kVersionPatch, "", ""},
                      "", "", "zanto-desktop-app"};
  context.manifests = permission_manifests();
  auto resolved = fw::acl::resolve(context.manifests, local_capabilities());
  // The tables are constants; failing to resolve them is a broken build.
  if (!resolved)
    return fw::fail("permission tables: " + resolved.error().message);
  context.permissions = std::move(*resolved);
  return context;
}

fw::Result<fw::Context> context_thread_main(fw::AssetSet assets) {
  return build_app_context(std::move(assets));
}

} // namespace zanto
