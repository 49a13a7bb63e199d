/*
 * Builds an origin from an optional (scheme, host, port) tuple, where an empty tuple means opaque,
 * and serialises it or reads its fields. Accessors on an opaque origin return shared empty values,
 * and same_origin rejects an opaque side before it compares any field.
 */
#include "framework/url/origin.h"

namespace fw::url {
namespace {
// Static empty values let scheme() and host() return references even when the origin is opaque.
const std::string kNoScheme;
const Host kNoHost;
} // namespace

Origin::Origin(std::string scheme, Host host, std::optional<std::uint16_t> port)
    : tuple_(Tuple{std::move(scheme), std::move(host), port}) {}

std::string Origin::serialize() const {
  if (!tuple_) {
    return "null";
  }
  std::string out = tuple_->scheme;
  out += "://";
  out += tuple_->host.serialize();
  if (tuple_->port) {
    out += ':';
    out += std::to_string(*tuple_->port);
  }
  return out;
}

const std::string& Origin::scheme() const {
  return tuple_ ? tuple_->scheme : kNoScheme;
}

const Host& Origin::host() const {
  return tuple_ ? tuple_->host : kNoHost;
}

std::optional<std::uint16_t> Origin::port() const {
  return tuple_ ? tuple_->port : std::nullopt;
}

bool same_origin(const Origin& a, const Origin& b) {
  if (a.is_opaque() || b.is_opaque()) {
    return false;
  }
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

} // namespace fw::url
