#pragma once

#include "framework/os/version_swap.h"

#include <cstddef>

namespace fw::updater {

// Bounds on what a release server may make the updater hold. A package is kept in memory until
// it is verified, so its cap is what a hostile server can cost us at most.
inline constexpr std::size_t kMaxManifestBytes = 1024 * 1024;      // 1 MiB
inline constexpr std::size_t kMaxPackageBytes = 256 * 1024 * 1024; // 256 MiB
// A manifest is an object of objects; anything nested deeper than this is not one.
inline constexpr std::size_t kMaxManifestDepth = 16;
// A base64 signature or key text; minisign's own comment limits keep real ones far below this.
inline constexpr std::size_t kMaxMinisignTextBytes = 16 * 1024;
// A found version names the folder it is installed into, so the manifest may carry no longer one
// than an installation accepts; this also bounds the parser's work and the error text.
inline constexpr std::size_t kMaxVersionLength = os::kMaxVersionNameLength;

} // namespace fw::updater
