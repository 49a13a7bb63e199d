/*
 * Builds the sign-in site for the running app from the app's credential store, the stored guards
 * folder, the app identifier, the system clock and a browser opener.
 */
#include "src/auth/app_sign_in_site.h"

#include "framework/plugins/services/service_plugins.h"
#include "src/auth/credential_guards_dir.h"
#include "src/auth/sign_in_clocks.h"
#include "src/base/build_config.h"

namespace zanto {

auth::SignInSite app_sign_in_site(const fw::AppHandle& app) {
  auth::SignInSite site;
  site.credentials = &app.credential_store();
  site.guards_folder = credential_guards_dir();
  site.app_identifier = std::string(build_config::kAppIdentifier);
  site.now = sign_in_clocks().system;
  // The handle is captured by copy. The opener answers false when there is no opener plug-in or
  // open_url fails.
  site.open_browser = [app](const std::string& url) {
    const auto* opener = app.plugin<fw::OpenerPlugin>();
    return opener && opener->open_url(app, url).has_value();
  };
  return site;
}

} // namespace zanto
