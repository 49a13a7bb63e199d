#pragma once

// probe_servers.mjs as a child process: one local port per behaviour of "/login".
// Thread contract: start and destroy on one thread; the accessors may be used from any thread.

#include "framework/core/json.h"
#include "framework/url/url.h"
#include "tests/support/child_process.h"

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

namespace zanto::testing {

class ProbeServers {
public:
  // Behaviours: status codes as text ("200", "503") or "hang".
  [[nodiscard]] static std::expected<ProbeServers, std::string>
  start(const std::vector<std::string>& behaviours);

  // "http://127.0.0.1:PORT" for a behaviour, parsed.
  [[nodiscard]] fw::url::Url origin(const std::string& behaviour) const;
  // The "/login" requests one port has seen: [{"method","url"}...].
  [[nodiscard]] fw::Json requests(const std::string& behaviour) const;
  // Waits until the "hang" port holds `count` requests.
  [[nodiscard]] bool wait_until_held(std::size_t count) const;
  // Answers every held request with 200.
  void release() const;

private:
  ProbeServers(test::ChildProcess process, std::map<std::string, std::uint16_t> ports)
      : process_(std::move(process)), ports_(std::move(ports)) {}
  [[nodiscard]] std::expected<std::string, std::string> get(const std::string& behaviour,
                                                            const std::string& path) const;

  test::ChildProcess process_;
  std::map<std::string, std::uint16_t> ports_;
};

} // namespace zanto::testing
