#include "framework/core/local_origin.h"

#include "framework/url/url.h"

namespace fw {

bool is_local_page_url(std::string_view url) {
  auto parsed = fw::url::parse(url);
  return parsed && is_local_page_url(*parsed);
}

bool is_local_page_url(const url::Url& url) {
  if (!url.host())
    return false;
  const std::string host = url.host()->serialize();
  if (url.scheme() == kAssetScheme)
    return host == kAssetSchemeHost;
  return (url.scheme() == "http" || url.scheme() == "https") && host == kAssetHttpHost;
}

} // namespace fw
