#include "tests/integration/probe_servers.h"

#include "framework/http/client.h"

#include <chrono>

namespace zanto::testing {

std::expected<ProbeServers, std::string>
ProbeServers::start(const std::vector<std::string>& behaviours) {
  std::vector<std::string> argv{ZANTO_NODE, ZANTO_PROBE_SERVERS_SCRIPT};
  argv.insert(argv.end(), behaviours.begin(), behaviours.end());
  auto process = test::ChildProcess::spawn(argv, test::ChildPipes::StdinAndStdout);
  if (!process)
    return std::unexpected(process.error());
  auto line = process->read_line(std::chrono::seconds(20));
  if (!line)
    return std::unexpected("probe_servers.mjs did not report its ports: " + line.error());
  const auto ports = fw::Json::parse(*line, nullptr, /*allow_exceptions=*/false);
  if (!ports.is_object())
    return std::unexpected("probe_servers.mjs printed: " + *line);
  std::map<std::string, std::uint16_t> by_behaviour;
  for (const auto& [behaviour, port] : ports.items())
    by_behaviour[behaviour] = port.get<std::uint16_t>();
  return ProbeServers(std::move(*process), std::move(by_behaviour));
}

fw::url::Url ProbeServers::origin(const std::string& behaviour) const {
  return *fw::url::parse("http://127.0.0.1:" + std::to_string(ports_.at(behaviour)));
}

std::expected<std::string, std::string> ProbeServers::get(const std::string& behaviour,
                                                          const std::string& path) const {
  fw::http::ClientSettings settings;
  settings.total_timeout = std::chrono::seconds(20);
  auto client = fw::http::Client::create(settings);
  if (!client)
    return std::unexpected(client.error().description);
  auto answer = client->get(origin(behaviour).origin().serialize() + path);
  if (!answer)
    return std::unexpected(answer.error().description);
  return answer->body;
}

fw::Json ProbeServers::requests(const std::string& behaviour) const {
  auto body = get(behaviour, "/requests");
  return body ? fw::Json::parse(*body, nullptr, false) : fw::Json();
}

bool ProbeServers::wait_until_held(std::size_t count) const {
  return get("hang", "/held?count=" + std::to_string(count)).has_value();
}

void ProbeServers::release() const {
  (void)get("hang", "/release");
}

} // namespace zanto::testing
