/*
 * Reads the parsed fields of a Url back out as the URL API's strings and as an Origin, and maps
 * scheme names to default ports and specialness. href() joins scheme, credentials, host, port,
 * pathname(), query and fragment in that order; origin() reparses a blob URL's path to find the
 * inner URL's origin.
 */
#include "framework/url/url.h"

namespace fw::url {

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") {
    return 80;
  }
  if (scheme == "https" || scheme == "wss") {
    return 443;
  }
  if (scheme == "ftp") {
    return 21;
  }
  return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::uint16_t Url::port_or_default() const {
  if (port_) {
    return *port_;
  }
  return default_port(scheme_).value_or(0);
}

bool Url::is_special() const {
  return is_special_scheme(scheme_);
}

std::string Url::href() const {
  std::string out;
  out.reserve(scheme_.size() + username_.size() + password_.size() + 64);
  out += scheme_;
  out.push_back(':');
  if (host_) {
    out += "//";
    // Credentials are written only when one of them is non-empty, and the ':' only for a non-empty
    // password.
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out.push_back(':');
        out += password_;
      }
      out.push_back('@');
    }
    out += host_->serialize();
    if (port_) {
      out.push_back(':');
      out += std::to_string(*port_);
    }
  } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
    // Keeps "web+demo:/.//not-a-host/" from reading back as a URL with a host.
    out += "/.";
  }
  out += pathname();
  if (query_) {
    out.push_back('?');
    out += *query_;
  }
  if (fragment_) {
    out.push_back('#');
    out += *fragment_;
  }
  return out;
}

std::string Url::protocol() const {
  std::string out = scheme_;
  out += ':';
  return out;
}

std::string Url::host_text() const {
  if (!host_) {
    return {};
  }
  std::string out = host_->serialize();
  if (port_) {
    out += ':';
    out += std::to_string(*port_);
  }
  return out;
}

std::string Url::hostname() const {
  return host_ ? host_->serialize() : std::string{};
}

std::string Url::port_text() const {
  return port_ ? std::to_string(*port_) : std::string{};
}

std::string Url::pathname() const {
  if (opaque_path_) {
    return *opaque_path_;
  }
  // Each segment costs its text plus one leading '/', so the string is reserved once.
  std::size_t size = 0;
  for (const std::string& segment : path_) {
    size += segment.size() + 1;
  }
  std::string out;
  out.reserve(size);
  for (const std::string& segment : path_) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

namespace {
std::string prefixed(char prefix, const std::optional<std::string>& part) {
  std::string out;
  if (part && !part->empty()) {
    out.reserve(part->size() + 1);
    out.push_back(prefix);
    out += *part;
  }
  return out;
}
} // namespace

std::string Url::search() const {
  return prefixed('?', query_);
}

std::string Url::hash() const {
  return prefixed('#', fragment_);
}

Origin Url::origin() const {
  if (scheme_ == "blob") {
    // A blob URL made by a page carries that page's origin; only http(s) inner URLs count.
    const auto inner = parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) {
      return inner->origin();
    }
    return Origin{};
  }
  // file URLs, non-special schemes and URLs without a host all get a new opaque origin.
  if (is_special() && scheme_ != "file" && host_) {
    return Origin{scheme_, *host_, port_};
  }
  return Origin{};
}

} // namespace fw::url
