#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#ifdef FW_TEST_BUILD
#include <cstdint>
#include <filesystem>
#include <vector>
#endif

namespace fw::http {

enum class Redirects {
  Never,  // a 3xx comes back as the answer, Location and all
  Follow, // up to 10 hops; never from https down to http
};

struct ClientSettings {
  // Bounds the whole request: name resolution, connect, TLS, sending, and the complete answer.
  // Must be positive.
  std::chrono::milliseconds total_timeout{30000};
  Redirects redirects = Redirects::Never;
  // Sent as User-Agent when not empty.
  std::string user_agent;
  // Answers with a longer body fail with FailureKind::TooLarge, an announced Content-Length as soon
  // as the head is in; a body the request's head check skips is never judged. No cap when empty.
  std::optional<std::size_t> max_body_bytes;
};

#ifdef FW_TEST_BUILD
// Test builds only: lets tests reach local fixture servers under real host names over real,
// verified TLS. Release builds have no such type, so nothing there can redirect a host or add
// trust.
struct HostMapping {
  std::string host;    // as written in URLs, e.g. "app.zanto.test"
  std::string address; // where to connect instead, e.g. "127.0.0.1"; the port stays the URL's
};

// Like HostMapping, and the port changes too: a fixture on a free port can stand in for a host
// whose URLs carry no port.
struct HostPortMapping {
  std::string host;
  std::string address;
  std::uint16_t port = 0;
};

struct TransportOverrides {
  // TLS still verifies the certificate against the URL's host, not the mapped address.
  std::vector<HostMapping> host_mappings;
  // Applied to any port of the URL.
  std::vector<HostPortMapping> host_port_mappings;
  // PEM CA file used as the CA bundle; the system CA directory stays trusted as well.
  std::optional<std::filesystem::path> extra_ca_file;
};
#endif

} // namespace fw::http
