/*
 * Starts and ends a browser sign-in. begin_sign_in fills a pending login with fresh random values
 * and saves it under the session lock, then opens the authorize URL. cancel_sign_in and sign_out
 * share end_sign_in. All three build the credential-store service from the application identifier
 * and the configured client id.
 */
#include "src/auth/service/sign_in_operations.h"

#include "src/auth/service/messages.h"
#include "src/auth/service/random_token.h"
#include "src/auth/service/token_exchange.h"

namespace zanto::auth {

std::string credential_service(std::string_view app_identifier, std::string_view client_id) {
  // For app identifier "a.b" and client id "c", the service is "a.b.c".
  return std::string(app_identifier) + "." + std::string(client_id);
}

namespace {

std::expected<PendingLogin, std::string> draw_pending_login(const UnixClock& now) {
  PendingLogin login;
  // Each of the three strings gets its own draw. A failure stops at once, before the clock is
  // read.
  for (std::string* value : {&login.state, &login.nonce, &login.verifier}) {
    auto token = random_token();
    if (!token)
      return std::unexpected(token.error());
    *value = std::move(*token);
  }
  login.created_at = now();
  return login;
}

} // namespace

std::expected<void, std::string> begin_sign_in(AuthService& service, const SignInSite& site,
                                               SignInProvider provider) {
  const auto config = site.load_config();
  if (!config)
    return std::unexpected(config.error());
  const std::string service_name = credential_service(site.app_identifier, config->client_id);
  const auto login = draw_pending_login(site.now);
  if (!login)
    return std::unexpected(login.error());
  // Built once, so the later removal after a browser failure uses the same credentials and folder
  // as the save.
  const PendingLoginStore store = site.store();
  {
    auto session = service.lock_session();
    if (!session)
      return std::unexpected(session.error());
    (*session)->advance();
    if (auto saved = store.save(service_name, kPendingLoginEntry, *login); !saved)
      return saved;
  }
  const auto url =
      build_authorize_url(config->domain, config->client_id, kRedirectUri, provider, *login);
  if (!url)
    return std::unexpected(url.error());
  // The pending login stays stored for the callback to find.
  if (site.open_browser(*url))
    return {};
  if (auto removed = store.remove(service_name, kPendingLoginEntry); !removed)
    return removed;
  return std::unexpected(std::string(kCouldNotOpenBrowser));
}

namespace {

// Advances the session counter and deletes the pending login under one holding of the lock, so
// that no completion can take the pending login in between and deliver tokens after the answer.
std::expected<void, std::string> end_sign_in(AuthService& service, const SignInSite& site) {
  // The configuration is read before the lock is taken, so its failure neither advances the
  // counter nor touches the store.
  const auto config = site.load_config();
  if (!config)
    return std::unexpected(config.error());
  auto session = service.lock_session();
  if (!session)
    return std::unexpected(session.error());
  (*session)->advance();
  return site.store().remove(credential_service(site.app_identifier, config->client_id),
                             kPendingLoginEntry);
}

} // namespace

std::expected<void, std::string> cancel_sign_in(AuthService& service, const SignInSite& site) {
  return end_sign_in(service, site);
}

std::expected<void, std::string> sign_out(AuthService& service, const SignInSite& site) {
  return end_sign_in(service, site);
}

} // namespace zanto::auth
