#pragma once

// Hosts as the WHATWG URL Standard has them: domain, IPv4, IPv6, opaque host or empty host,
// and the host parser that produces them.
// Thread contract: Host is a plain value; parse_host is safe from any thread.

#include "framework/url/parse_error.h"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace fw::url {

struct Host {
  enum class Kind { Domain, IPv4, IPv6, Opaque, Empty };

  struct Domain {
    std::string ascii; // already ASCII, lower case
    bool operator==(const Domain&) const = default;
  };
  struct IPv4 {
    std::uint32_t address = 0;
    bool operator==(const IPv4&) const = default;
  };
  struct IPv6 {
    std::array<std::uint16_t, 8> pieces{};
    bool operator==(const IPv6&) const = default;
  };
  struct Opaque {
    std::string text; // percent-encoded, as it appears in the URL
    bool operator==(const Opaque&) const = default;
  };
  struct Empty {
    bool operator==(const Empty&) const = default;
  };

  std::variant<Domain, IPv4, IPv6, Opaque, Empty> value = Empty{};

  [[nodiscard]] Kind kind() const { return static_cast<Kind>(value.index()); }
  // Domain or opaque host text; empty for the other kinds.
  [[nodiscard]] const std::string& text() const;
  // The host serialiser: "[...]" for IPv6, dotted decimal for IPv4, the text otherwise.
  [[nodiscard]] std::string serialize() const;
  bool operator==(const Host&) const = default;
};

// Hosts of special schemes get domain to ASCII and IPv4 parsing; other schemes get opaque hosts.
enum class HostSyntax { Special, Opaque };

// The URL Standard's host parser. `input` is UTF-8 (already free of invalid sequences) and not
// percent-decoded; an empty input gives the empty host for HostSyntax::Opaque.
[[nodiscard]] std::expected<Host, ParseErrorCode> parse_host(std::string_view input,
                                                             HostSyntax syntax);

} // namespace fw::url
