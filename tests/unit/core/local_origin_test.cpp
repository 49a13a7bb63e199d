// The local-page rule: a URL is local only on the one origin its backend declares.
#include "framework/core/local_origin.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(LocalOrigin, OnlyTheDeclaredOriginIsLocal) {
  const LocalPageOrigin custom = custom_scheme_local_origin();
  const LocalPageOrigin intercepted{"https", std::string(kAssetHttpHost)};
  const struct {
    const char* url;
    bool on_custom;
    bool on_intercepted;
  } cases[] = {
      {"app://localhost/index.html", true, false},
      {"app://user:pw@localhost/x?y#z", true, false},
      // The backend serves its custom scheme whatever the port.
      {"app://localhost:8080/index.html", true, false},
      {"app://LOCALHOST/index.html", false, false},
      {"app:/index.html", false, false},
      {"https://shell.localhost/index.html", false, true},
      {"HTTPS://Shell.LocalHost/index.html", false, true},
      {"https://shell.localhost:443/", false, true},
      {"https://user@shell.localhost/", false, true},
      // Anything with a port, another scheme or another host goes to the network.
      {"https://shell.localhost:8443/", false, false},
      {"http://shell.localhost/", false, false},
      {"http://shell.localhost:80/", false, false},
      {"https://sub.shell.localhost/", false, false},
      {"https://localhost/", false, false},
      {"about:blank", false, false},
      {"not a url", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_local_page_url(c.url, custom), c.on_custom);
    EXPECT_EQ(is_local_page_url(c.url, intercepted), c.on_intercepted);
  }
}

} // namespace
} // namespace fw
