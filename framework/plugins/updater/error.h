#pragma once

#include <string>
#include <string_view>

namespace fw::updater {

// Why a check, a download or a verification gave no usable result.
enum class ErrorKind {
  Transport,         // no answer: name resolution, connection, TLS, time-out, cut connection
  BadStatus,         // an answer whose status the rule does not accept
  TooLarge,          // an answer body beyond the limit for its kind
  InvalidManifest,   // not strict JSON, too deep, or missing or mistyped keys
  NoPlatformEntry,   // the manifest has no package for this build's platform keys
  InvalidVersion,    // a text that is not a semantic version where one is required
  InvalidPublicKey,  // the key text does not decode or is not a minisign public key
  InvalidSignature,  // the signature text does not decode or is not a minisign signature
  KeyMismatch,       // the signature names another key than the configured one
  SignatureMismatch, // the package or the trusted comment does not match the signature
  SignedVersionMismatch, // the trusted comment signs another version than the manifest's
  Misconfigured,     // the caller's client or settings break the updater's own bounds
  UnsafePackage,     // a package the installer refuses to unpack (paths, kinds, sizes, contents)
  NotInstallable,    // the running program is not installed where an update can replace it
  InstallFailed,     // writing or switching the installation failed; the old version stays
};

struct Error {
  ErrorKind kind;
  std::string description; // for logs; never shown to users, never meant to be parsed
};

[[nodiscard]] std::string_view to_string(ErrorKind kind) noexcept;

} // namespace fw::updater
