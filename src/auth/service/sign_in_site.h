#pragma once

#include "framework/core/platform.h"
#include "src/auth/service/auth_config.h"
#include "src/auth/service/pending_login_store.h"
#include "src/auth/service/unix_clock.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zanto::auth {

// What the sign-in operations reach besides AuthService: the configuration, the user's credential
// store and the guards folder, the application identifier, the system clock and the browser.
// The program builds one from the running application for each operation; tests build their own.
struct SignInSite {
  std::function<std::expected<AuthConfig, std::string>()> load_config = load_auth_config;
  fw::CredentialStore* credentials = nullptr; // must outlive the operation
  std::filesystem::path guards_folder;        // empty until the setup step resolved it
  std::string app_identifier;
  UnixClock now = system_unix_seconds;
  // Hands an https URL to the user's default browser; false when it could not.
  std::function<bool(const std::string& url)> open_browser;

  [[nodiscard]] PendingLoginStore store() const { return {*credentials, guards_folder}; }
};

// The credential-store service of the pending login: the application identifier, ".", the
// client id.
[[nodiscard]] std::string credential_service(std::string_view app_identifier,
                                             std::string_view client_id);

} // namespace zanto::auth
