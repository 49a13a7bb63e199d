/*
 * Creates the program's AuthService. In test builds it first reads an extra CA file and
 * host-to-address mappings from the environment and passes them as transport overrides. Release
 * builds create the service with no overrides. Any failure from AuthService::create is passed on
 * unchanged.
 */
#include "src/auth/create_auth_service.h"

#ifdef ZANTO_TEST_BUILD
#include <cstdlib>
#include <string_view>
#endif

namespace zanto {

#ifdef ZANTO_TEST_BUILD
namespace {

// "host=address:port" entries joined by ","; an entry without a usable port is kept with port 0,
// which the client refuses.
std::vector<fw::http::HostPortMapping> host_mappings(std::string_view text) {
  std::vector<fw::http::HostPortMapping> mappings;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    // A trailing comma leaves the text empty and ends the loop. Two commas in a row give an entry
    // with an empty host.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const auto equals = entry.find('=');
    // The last colon is used, so an address that contains colons keeps all but the final one.
    const auto colon = entry.rfind(':');
    fw::http::HostPortMapping mapping;
    mapping.host = std::string(entry.substr(0, equals));
    // The colon must come after the equals sign, or it cannot split the address from the port.
    if (equals != std::string_view::npos && colon != std::string_view::npos && colon > equals) {
      mapping.address = std::string(entry.substr(equals + 1, colon - equals - 1));
      const std::string port(entry.substr(colon + 1));
      // strtol stops at the first non-digit, so "80x" gives 80. Text without digits, 0, or
      // anything above 65535 gives port 0.
      const long value = std::strtol(port.c_str(), nullptr, 10);
      mapping.port = value > 0 && value <= 65535 ? static_cast<std::uint16_t>(value) : 0;
    }
    mappings.push_back(std::move(mapping));
  }
  return mappings;
}

} // namespace

std::expected<std::shared_ptr<auth::AuthService>, std::string> create_auth_service() {
  fw::http::TransportOverrides overrides;
  // An empty CA variable is ignored. An empty hosts variable still sets an empty mapping list.
  if (const char* ca = std::getenv("ZANTO_TEST_IDENTITY_CA"); ca && *ca)
    overrides.extra_ca_file = ca;
  if (const char* hosts = std::getenv("ZANTO_TEST_IDENTITY_HOSTS"); hosts)
    overrides.host_port_mappings = host_mappings(hosts);
  auto service = auth::AuthService::create(std::move(overrides));
  if (!service)
    return std::unexpected(service.error());
  return std::shared_ptr<auth::AuthService>(std::move(*service));
}
#else
std::expected<std::shared_ptr<auth::AuthService>, std::string> create_auth_service() {
  auto service = auth::AuthService::create();
  if (!service)
    return std::unexpected(service.error());
  return std::shared_ptr<auth::AuthService>(std::move(*service));
}
#endif

} // namespace zanto
