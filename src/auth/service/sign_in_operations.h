#pragma once

#include "src/auth/service/auth_service.h"
#include "src/auth/service/authorize_url.h"
#include "src/auth/service/sign_in_site.h"

#include <expected>
#include <string>

namespace zanto::auth {

// The three operations that start or end a sign-in. Each reads the configuration first (its
// refusal is the answer and nothing else happens) and advances the session counter under the
// session lock, so a completion already under way ends with "Sign-in was cancelled".
//
// Thread contract: any thread; they block on the credential store and the guard file (and
// begin_sign_in on handing the URL to the browser), never on the network. The session lock is
// held only over the counter and the store work named below.

// Draws state, nonce and verifier, reads the clock, then under the lock advances the counter and
// saves the pending login; after the lock, builds the authorize URL and opens it. When the
// browser cannot be opened, the pending login is deleted again (without the lock) and the answer
// is kCouldNotOpenBrowser, or the deletion's own message.
[[nodiscard]] std::expected<void, std::string>
begin_sign_in(AuthService& service, const SignInSite& site, SignInProvider provider);

// Each advances the counter and deletes the pending login under one holding of the lock: a
// completion either took the pending login before (and then ends with "Sign-in was cancelled")
// or finds none. Sign-out voids a pending sign-in the same way; the shell keeps no tokens.
[[nodiscard]] std::expected<void, std::string> cancel_sign_in(AuthService& service,
                                                              const SignInSite& site);
[[nodiscard]] std::expected<void, std::string> sign_out(AuthService& service,
                                                        const SignInSite& site);

} // namespace zanto::auth
