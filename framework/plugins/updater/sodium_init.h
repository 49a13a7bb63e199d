#pragma once

namespace fw::updater {

// libsodium must be initialised once before use; safe to call from any thread, any number of
// times. False when the library cannot initialise (then nothing may be verified).
[[nodiscard]] bool ensure_sodium() noexcept;

} // namespace fw::updater
