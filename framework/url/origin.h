#pragma once

// Origins: an opaque origin or a (scheme, host, port) tuple, and the same-origin test.
// Thread contract: plain values, safe to share once built.

#include "framework/url/host.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fw::url {

class Origin {
public:
  // A new opaque origin. Opaque origins are never the same origin as anything, themselves
  // included, which is what the shell's permission checks need.
  Origin() = default;
  Origin(std::string scheme, Host host, std::optional<std::uint16_t> port);

  [[nodiscard]] bool is_opaque() const { return !tuple_; }
  // "scheme://host[:port]", or "null" when opaque.
  [[nodiscard]] std::string serialize() const;
  // Only meaningful for tuple origins; empty values when opaque.
  [[nodiscard]] const std::string& scheme() const;
  [[nodiscard]] const Host& host() const;
  [[nodiscard]] std::optional<std::uint16_t> port() const;

private:
  struct Tuple {
    std::string scheme;
    Host host;
    std::optional<std::uint16_t> port;
  };
  std::optional<Tuple> tuple_;
};

// Same origin: both tuples with equal scheme, host and port. False whenever either is opaque.
[[nodiscard]] bool same_origin(const Origin& a, const Origin& b);

} // namespace fw::url
