#include "framework/core/local_origin.h"

#include "framework/url/url.h"

namespace fw {

bool is_local_page_url(std::string_view url) {
  auto parsed = fw::url::parse(url);
  if (!parsed || !parsed->host())
    return false;
  const std::string host = parsed->host()->serialize();
  if (parsed->scheme() == kAssetScheme)
    return host == kAssetSchemeHost;
  return (parsed->scheme() == "http" || parsed->scheme() == "https") && host == kAssetHttpHost;
}

} // namespace fw
