/*
 * Holds, as compile-time string views, the fixed sentences that sign-in shows the user, grouped by
 * the step that gives them. Callers copy one into a std::string when they build an error, as fail,
 * invalid and exchange_failure do, so the system's own error text is replaced.
 */
#pragma once

#include <string_view>

namespace zanto::auth {

// User-facing answers of sign-in, word for word.

// Identity configuration and the session counter.
inline constexpr std::string_view kSignInNotConfigured =
    "Desktop sign-in needs a configured Cognito app client";
inline constexpr std::string_view kInvalidUserPool = "Invalid user pool configuration";
inline constexpr std::string_view kInvalidOAuthDomain = "Invalid OAuth domain";
inline constexpr std::string_view kSessionUnavailable = "Session unavailable";
// Ends with a colon and a space, so text appended to it reads on.
inline constexpr std::string_view kHttpClientPrefix = "HTTP client: ";

// The pending login in the credential store and its guard file.
inline constexpr std::string_view kCouldNotPrepareSignInData =
    "Could not prepare protected sign-in data";
// PendingLoginStore answers this from every operation while its guards folder is still empty,
// before any file or store is touched.
inline constexpr std::string_view kGuardUnavailable = "Local credential guard is unavailable";
// Also the answer when the service name cannot form a guard folder, since the guard then cannot be
// placed.
inline constexpr std::string_view kCouldNotWriteGuard = "Could not protect local sign-out state";
// Given when the serialized pending login is longer than kMaxPendingLoginBytes. The guard is
// already written by then, so whatever the store held stays void.
inline constexpr std::string_view kSignInDataTooLarge =
    "Sign-in credentials exceed the supported secure storage size";
inline constexpr std::string_view kCredentialStoreUnavailable =
    "OS credential store is unavailable";
inline constexpr std::string_view kCouldNotSaveSignIn =
    "Could not save sign-in in the OS credential store";
inline constexpr std::string_view kCouldNotRemoveGuard = "Could not clear local sign-out state";
// load also answers this when the service name cannot form a guard folder.
inline constexpr std::string_view kCouldNotCheckGuard = "Could not check local sign-out state";
// load answers this for any credential read failure except a missing entry, which means no sign-in
// is pending.
inline constexpr std::string_view kAllowCredentialStoreAccess =
    "Allow Zanto to access its OS credential store, then try again";
// Stands in for the parser's description when stored text fails read_pending_login_json.
inline constexpr std::string_view kStoredSignInUnreadable = "Stored sign-in data could not be read";
// remove gives this only when deletion fails for a reason other than the entry being gone.
inline constexpr std::string_view kCouldNotRemoveSignIn =
    "Could not remove saved sign-in from the OS credential store";

// The token exchange and the ID-token check.
inline constexpr std::string_view kSignInCouldNotConnect =
    "Sign-in could not connect. Check your connection and try again.";
// exchange_code answers this for any HTTP status outside 200 to 299.
inline constexpr std::string_view kSignInNotAccepted =
    "Sign-in was not accepted. Please start again.";
// check_id_token gives this when the key-set request fails to connect or answers a status from 400
// to 599.
inline constexpr std::string_view kCouldNotVerifySignIn = "Could not verify sign-in";
// Given when the token request fails while its body is read, as distinct from failing to connect.
inline constexpr std::string_view kInvalidTokenResponse = "Sign-in returned an invalid response";
inline constexpr std::string_view kInvalidToken = "Invalid sign-in token";
inline constexpr std::string_view kInvalidTokenAlgorithm = "Invalid sign-in token algorithm";
inline constexpr std::string_view kTokenKeyMissing = "Sign-in token key is missing";
// Given when the key-set request fails while its body is read.
inline constexpr std::string_view kInvalidVerificationKeys = "Invalid sign-in verification keys";
inline constexpr std::string_view kVerificationKeyNotFound = "Sign-in verification key not found";
inline constexpr std::string_view kInvalidVerificationKey = "Invalid sign-in verification key";
inline constexpr std::string_view kTokenNotVerified = "Sign-in token could not be verified";
inline constexpr std::string_view kTokenDoesNotMatchLogin =
    "Sign-in token did not match this login";
inline constexpr std::string_view kNoRefreshCredential = "Sign-in returned no refresh credential";

// Begin, cancel and the callback link.
inline constexpr std::string_view kCouldNotOpenBrowser =
    "Could not open your browser. Please try again.";
inline constexpr std::string_view kSignInCancelled = "Sign-in was cancelled";
// callback_error_message answers this for CallbackExpired and the next one for CallbackRefused.
inline constexpr std::string_view kSignInExpired = "Sign-in expired. Please start again.";
inline constexpr std::string_view kSignInRefused =
    "Sign-in was cancelled or refused. Please try again.";
// parse_sign_in_callback tries its checks in the order these last four constants stand, and the
// first failure decides.
inline constexpr std::string_view kInvalidCallback = "Invalid sign-in callback";
inline constexpr std::string_view kUnexpectedCallback = "Unexpected sign-in callback";
inline constexpr std::string_view kDuplicateCallbackParameter =
    "Duplicate sign-in callback parameter";
inline constexpr std::string_view kStateMismatch = "Sign-in state did not match";
inline constexpr std::string_view kCodeMissing = "Sign-in code was missing";

// The answer of random_token when the generator fails.
inline constexpr std::string_view kRandomUnavailable = "Secure random numbers are unavailable";

} // namespace zanto::auth
