/*
 * Maps each updater error kind to a short, stable, lower-case name for logs.
 */
#include "framework/plugins/updater/error.h"

namespace fw::updater {

// The switch has a case for each enumerator and no default, so a compiler can warn when a new kind
// lacks a name.
std::string_view to_string(ErrorKind kind) noexcept {
  switch (kind) {
  case ErrorKind::Transport:
    return "transport";
  case ErrorKind::BadStatus:
    return "bad status";
  case ErrorKind::TooLarge:
    return "too large";
  case ErrorKind::InvalidManifest:
    return "invalid manifest";
  case ErrorKind::NoPlatformEntry:
    return "no platform entry";
  case ErrorKind::InvalidVersion:
    return "invalid version";
  case ErrorKind::InvalidPublicKey:
    return "invalid public key";
  case ErrorKind::InvalidSignature:
    return "invalid signature";
  case ErrorKind::KeyMismatch:
    return "key mismatch";
  case ErrorKind::SignatureMismatch:
    return "signature mismatch";
  case ErrorKind::SignedVersionMismatch:
    return "signed version mismatch";
  case ErrorKind::Misconfigured:
    return "misconfigured";
  case ErrorKind::UnsafePackage:
    return "unsafe package";
  case ErrorKind::NotInstallable:
    return "not installable";
  case ErrorKind::InstallFailed:
    return "install failed";
  }
  // Only reached for a value outside the enumerators, such as one made by a cast.
  return "unknown";
}

} // namespace fw::updater
