/*
 * probe_web_app, the command body, picks the origin and time-out, passes them to probe_origin and
 * turns the ProbeResult into JSON. probe_origin makes one HEAD request to "login" resolved against
 * the origin. No answer maps to offline, a status below 500 to ok and any other status to trouble.
 * In test builds a TestSeam holds origin and time-out overrides that set_probe_test_overrides
 * writes and each command call reads once.
 */
#include "src/loader/probe.h"

#include "framework/http/client.h"
#include "src/base/web_app_origin.h"

#ifdef ZANTO_TEST_BUILD
#include "src/base/test_seam.h"
#endif

namespace zanto {

namespace {

#ifdef ZANTO_TEST_BUILD
TestSeam<ProbeTestOverrides> g_overrides;
#endif

} // namespace

std::string_view status_text(ProbeStatus status) {
  switch (status) {
  case ProbeStatus::Ok:
    return "ok";
  case ProbeStatus::Trouble:
    return "trouble";
  case ProbeStatus::Offline:
    return "offline";
  }
  // Reached only for a value outside the three enumerators.
  return "offline";
}

fw::Json to_json(const ProbeResult& result) {
  fw::Json json = fw::Json::object();
  json["status"] = status_text(result.status);
  json["origin"] = result.origin;
  return json;
}

fw::Result<ProbeResult> probe_origin(const fw::url::Url& origin,
                                     std::chrono::milliseconds timeout) {
  // A fresh client per probe: nothing (connections, answers) carries over to the next attempt.
  fw::http::ClientSettings settings;
  settings.total_timeout = timeout;
  settings.redirects = fw::http::Redirects::Never;
  auto client = fw::http::Client::create(std::move(settings));
  if (!client)
    return fw::fail("HTTP client");

  auto login = fw::url::parse("login", &origin);
  if (!login)
    return fw::fail("login url");

  ProbeResult result;
  result.origin = origin.origin().serialize() + "/";
  // A redirect is not followed: its own status says the service is up (typically to a sign-in
  // page elsewhere).
  if (auto answer = client->head(login->href()); !answer)
    result.status = ProbeStatus::Offline;
  else if (answer->status < 500)
    result.status = ProbeStatus::Ok;
  else
    result.status = ProbeStatus::Trouble;
  return result;
}

fw::Result<fw::Json> probe_web_app(fw::Invocation&) {
  fw::url::Url origin = app_origin();
  std::chrono::milliseconds timeout = kProbeTimeout;
#ifdef ZANTO_TEST_BUILD
  // Copied once, so a set from another thread cannot change origin and time-out partway through a
  // call.
  const auto overrides = g_overrides.get();
  if (overrides.origin)
    origin = *overrides.origin;
  if (overrides.timeout)
    timeout = *overrides.timeout;
#endif
  auto result = probe_origin(origin, timeout);
  if (!result)
    return std::unexpected(result.error());
  return to_json(*result);
}

#ifdef ZANTO_TEST_BUILD
void set_probe_test_overrides(ProbeTestOverrides overrides) {
  g_overrides.set(std::move(overrides));
}
#endif

} // namespace zanto
