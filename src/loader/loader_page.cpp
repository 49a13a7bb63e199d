/*
 * Builds the loader address that reopens a given web-app page.
 */
#include "src/loader/loader_page.h"

#include "framework/url/form_urlencoded.h"

namespace zanto {

std::string loader_page_for(const fw::url::Url& page) {
  std::string target = page.pathname();
  if (page.query())
    target += "?" + *page.query();
  if (page.fragment())
    target += "#" + *page.fragment();
  // E.g. "/a?b=1#c" is encoded as one value, giving "index.html?path=%2Fa%3Fb%3D1%23c".
  return std::string(kLoaderPage) + "?" + fw::url::serialize_form_urlencoded({{"path", target}});
}

} // namespace zanto
