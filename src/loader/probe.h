#pragma once

// The web-app probe behind the command "probe_web_app": one HEAD request to "login" under the
// web-app origin, telling the loader page whether to open the web application.
//
// Thread contract: probe_origin blocks its calling thread for at most `timeout` (plus client set
// up); run it as a task, never on the main thread. Calls share nothing.

#include "framework/core/invoke.h"
#include "framework/url/url.h"

#include <chrono>
#include <optional>
#include <string>

namespace zanto {

inline constexpr std::chrono::milliseconds kProbeTimeout{8000};

enum class ProbeStatus {
  Ok,      // any answer below 500, redirects included: the service is there
  Trouble, // 500 or above
  Offline, // no answer at all
};

struct ProbeResult {
  ProbeStatus status = ProbeStatus::Offline;
  // The origin as a URL ending in "/", where the loader page goes on "ok".
  std::string origin;
};

// {"status", "origin"}, in that order.
// "ok", "trouble" or "offline".
std::string_view status_text(ProbeStatus status);
[[nodiscard]] fw::Json to_json(const ProbeResult& result);

// Probes `origin` with a client of its own: `timeout` bounds the whole request, redirects are
// not followed. Fails only on a broken invariant (no client, no probe URL), with its text.
[[nodiscard]] fw::Result<ProbeResult> probe_origin(const fw::url::Url& origin,
                                                   std::chrono::milliseconds timeout);

// Command body: probes the web-app origin, read afresh, for at most kProbeTimeout.
[[nodiscard]] fw::Result<fw::Json> probe_web_app(fw::Invocation& call);

#ifdef ZANTO_TEST_BUILD
// Test builds only: the origin and time-out the command uses instead of the compiled-in ones,
// so that tests can point it at local servers. Any thread.
struct ProbeTestOverrides {
  std::optional<fw::url::Url> origin;
  std::optional<std::chrono::milliseconds> timeout;
};
void set_probe_test_overrides(ProbeTestOverrides overrides);
#endif

} // namespace zanto
