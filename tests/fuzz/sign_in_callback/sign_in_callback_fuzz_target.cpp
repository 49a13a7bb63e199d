// Fuzz target for the sign-in callback's checks. The first byte moves the clock around the
// 600-second edge; the rest is the link. Any input gives a code or an error (never a crash,
// sanitizer report or exception), and a code comes only from a link that parses as exactly
// zanto-desktop://auth/callback carrying the pending login's state and no "error" key.

#include "framework/url/form_urlencoded.h"
#include "framework/url/url.h"
#include "src/auth/service/sign_in_callback.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::uint64_t kCreatedAt = 1'800'000'000;
const zanto::auth::PendingLogin kLogin{"state-1", "nonce", "verifier", kCreatedAt};

[[noreturn]] void report(const char* what, std::string_view input) {
  std::fprintf(stderr, "sign-in callback fuzz: %s\n  input (%zu bytes): %.*s\n", what,
               input.size(), static_cast<int>(input.size() > 512 ? 512 : input.size()),
               input.data());
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  // 0..255 seconds around the edge: before the sign-in began, inside, and past 600.
  const std::uint64_t now = kCreatedAt - 8 + static_cast<std::uint64_t>(data[0]) * 3;
  const std::string_view link(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto code = zanto::auth::parse_sign_in_callback(link, kLogin, now);
  if (!code) {
    if (zanto::auth::callback_error_message(code.error()).empty())
      report("an error without a message", link);
    return 0;
  }
  if (code->empty())
    report("an empty code", link);
  const auto url = fw::url::parse(link);
  if (!url || url->scheme() != "zanto-desktop" || url->hostname() != "auth" ||
      url->pathname() != "/callback" || url->port() || url->fragment())
    report("a code from a link of another shape", link);
  if (now < kCreatedAt || now - kCreatedAt >= 600)
    report("a code outside the link's lifetime", link);
  bool state_matches = false;
  for (const auto& [key, value] : fw::url::parse_form_urlencoded(url->query().value_or(""))) {
    if (key == "error")
      report("a code beside an error", link);
    state_matches = state_matches || (key == "state" && value == kLogin.state);
  }
  if (!state_matches)
    report("a code without the pending login's state", link);
  return 0;
}
