#include "framework/core/local_origin.h"

#include "framework/url/url.h"

namespace fw {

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
