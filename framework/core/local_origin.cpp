/*
 * Turns a window address into a URL on a backend's local page origin, and decides whether a URL
 * lies on that origin. The string form parses first and refuses anything unparseable.
 */
#include "framework/core/local_origin.h"

#include "framework/url/url.h"

#include <cctype>

namespace fw {
namespace {

// A letter must come first; the scan then accepts only scheme characters until a ":". So
// "index.html" ends without a colon and is false, and "a/b:c" stops at "/".
bool has_scheme(std::string_view address) {
  if (address.empty() || !std::isalpha(static_cast<unsigned char>(address.front())))
    return false;
  for (char c : address) {
    if (c == ':')
      return true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  }
  return false;
}

} // namespace

std::string page_url(std::string_view address, const LocalPageOrigin& origin) {
  if (has_scheme(address))
    return std::string(address);
  while (!address.empty() && address.front() == '/')
    address.remove_prefix(1);
  return origin.scheme + "://" + origin.host + "/" + std::string(address);
}

bool is_local_page_url(std::string_view url, const LocalPageOrigin& origin) {
  auto parsed = fw::url::parse(url);
  return parsed && is_local_page_url(*parsed, origin);
}

bool is_local_page_url(const url::Url& url, const LocalPageOrigin& origin) {
  if (!url.host() || url.scheme() != origin.scheme || url.host()->serialize() != origin.host)
    return false;
  const bool network_scheme = url.scheme() == "http" || url.scheme() == "https";
  return !(network_scheme && url.port());
}

} // namespace fw
