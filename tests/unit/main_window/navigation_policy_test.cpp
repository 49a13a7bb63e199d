// The navigation policy of window "main", with the two URL tests beside it, as one table.
#include "src/base/build_config.h"
#include "src/main_window/navigation_policy.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zanto {
namespace {

const std::string kWebApp = "https://app.zanto.io";
const std::string kHostedSignIn(build_config::kHostedSignInDomain);
const std::string kGoogleSignIn(build_config::kGoogleSignInHost);
const fw::LocalPageOrigin kCustomScheme = fw::custom_scheme_local_origin();
const fw::LocalPageOrigin kHttpsForm{"https", "shell.localhost"};

constexpr auto Allow = NavigationDecision::Allow;
constexpr auto OpenExternally = NavigationDecision::OpenExternally;
constexpr auto Refuse = NavigationDecision::Refuse;

struct Case {
  std::string url;
  // What window "main" does with it (loopback web apps refused).
  NavigationDecision decision;
  // is_external_new_window_url: a new-window request goes to the system's default handler.
  bool new_window_opens;
  // is_openable_external_url against the same origin.
  bool openable;
  std::string origin = kWebApp;
  // The decision when a loopback web-app origin may be shown; only the loopback rows differ.
  std::optional<NavigationDecision> decision_with_loopback = std::nullopt;
  // The origin under which the backend serves the embedded pages.
  fw::LocalPageOrigin local = kCustomScheme;
};

std::string describe(NavigationDecision decision) {
  switch (decision) {
  case Allow:
    return "Allow";
  case OpenExternally:
    return "OpenExternally";
  case Refuse:
    return "Refuse";
  }
  return "?";
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // --- the embedded pages, on the custom-scheme origin the GTK and headless backends serve
      {"app://localhost/index.html", Allow, false, false},
      {"app://localhost/quick-ask.html?x=1#top", Allow, false, false},
      {"app://localhost/", Allow, false, false},
      {"app://user:secret@localhost/index.html", Allow, false, false},
      {"APP://localhost/index.html", Allow, false, false},
      // With an explicit port it is someone else's server: the later rules decide.
      {"app://localhost:8080/index.html", Refuse, false, false},
      // Hosts of a non-special scheme keep their case, so this is not the local origin.
      {"app://LOCALHOST/index.html", Refuse, false, false},
      {"app://other/index.html", Refuse, false, false},
      {"http://localhost/index.html", Refuse, false, false},
      // The intercepted http(s) form is another backend's: here it goes to whatever listens on
      // loopback, so it is an ordinary web page.
      {"http://shell.localhost/index.html", Refuse, false, false},
      {"http://shell.localhost:8080/index.html", Refuse, false, false},
      {"https://shell.localhost/index.html", Allow, true, true},
      {"https://shell.localhost:8443/index.html", Allow, true, true},
      {"https://user@shell.localhost/index.html", Refuse, false, false},

      // --- a backend that serves the embedded pages on the intercepted https form
      {"https://shell.localhost/index.html", Allow, true, true, kWebApp, std::nullopt, kHttpsForm},
      {"HTTPS://SHELL.LOCALHOST/index.html", Allow, true, true, kWebApp, std::nullopt,
       kHttpsForm},
      // The parser drops a scheme's default port, so this one has none.
      {"https://shell.localhost:443/index.html", Allow, true, true, kWebApp, std::nullopt,
       kHttpsForm},
      {"https://user@shell.localhost/index.html", Allow, false, false, kWebApp, std::nullopt,
       kHttpsForm},
      {"http://shell.localhost/index.html", Refuse, false, false, kWebApp, std::nullopt,
       kHttpsForm},
      {"app://localhost/index.html", Refuse, false, false, kWebApp, std::nullopt, kHttpsForm},

      // --- the web application's own origin
      {"https://app.zanto.io/", Allow, true, true},
      {"https://app.zanto.io/feed?tab=1#post", Allow, true, true},
      {"https://app.zanto.io:443/feed", Allow, true, true},
      {"https://APP.Zanto.IO/feed", Allow, true, true},
      {"http://app.zanto.io/feed", Refuse, false, false},
      {"https://app.zanto.io:8443/feed", Allow, true, true},
      {"wss://app.zanto.io/socket", Refuse, false, false},
      // User information makes it another origin, and over https it is refused.
      {"https://user@app.zanto.io/feed", Refuse, false, false},
      {"https://:secret@app.zanto.io/feed", Refuse, false, false},
      {"https://user:secret@app.zanto.io/feed", Refuse, false, false},

      // --- a web application on a loopback host is never shown in window "main"
      {"http://localhost:5173/", Refuse, false, true, "http://localhost:5173",
       NavigationDecision::Allow},
      {"http://localhost:5173/feed", Refuse, false, true, "http://localhost:5173/",
       NavigationDecision::Allow},
      {"http://127.0.0.1:3000/feed", Refuse, false, true, "http://127.0.0.1:3000",
       NavigationDecision::Allow},
      // Decided by the web-app rule, before the secure-page rule could allow it.
      {"https://localhost/feed", Refuse, true, true, "https://localhost",
       NavigationDecision::Allow},
      {"http://localhost:5174/", Refuse, false, false, "http://localhost:5173"},
      {"http://127.0.0.2:3000/", Refuse, false, false, "http://127.0.0.1:3000"},
      {"https://[::1]/", Allow, true, true, "https://[::1]"},

      // --- browser-internal pages
      {"about:blank", Allow, false, false},
      {"ABOUT:BLANK", Allow, false, false},
      {"about:srcdoc", Allow, false, false},
      {"data:text/html,<p>hi</p>", Allow, false, false},
      {"DATA:text/plain;base64,aGk=", Allow, false, false},
      {"blob:https://app.zanto.io/6f1c2b9e-8d7e-4f1a-9c3b-2a1d0e5f4c3b", Allow, false, true},
      {"blob:https://outside.example/6f1c2b9e", Allow, false, false},
      {"blob:null/6f1c2b9e", Allow, false, false},

      // --- mail
      {"mailto:team@zanto.io", OpenExternally, true, false},
      {"MAILTO:team@zanto.io?subject=Hi", OpenExternally, true, false},
      {"mailto:", OpenExternally, true, false},

      // --- sign-in pages open in the system browser
      {"https://" + kHostedSignIn + "/login?client_id=x", OpenExternally, true, true},
      {"https://" + kGoogleSignIn + "/o/oauth2/v2/auth", OpenExternally, true, true},
      {"https://accounts.GOOGLE.com/", OpenExternally, true, true},
      {"https://" + kHostedSignIn + ":8443/login", OpenExternally, true, true},
      // Whole host names only.
      {"https://login." + kHostedSignIn + "/", Allow, true, true},
      {"https://" + kGoogleSignIn + ".evil.example/", Allow, true, true},
      // A fully qualified host, with its trailing dot, is the same host; one dot only.
      {"https://" + kGoogleSignIn + "./", OpenExternally, true, true},
      {"https://" + kHostedSignIn + "./login", OpenExternally, true, true},
      {"https://" + kHostedSignIn + ".:8443/login", OpenExternally, true, true},
      {"https://ACCOUNTS.google.com./", OpenExternally, true, true},
      {"https://" + kGoogleSignIn + "../", Allow, true, true},
      {"https://." + kGoogleSignIn + "/", Allow, true, true},
      {"https://user@" + kGoogleSignIn + "/", Refuse, false, false},
      {"http://" + kGoogleSignIn + "/", Refuse, false, false},

      // --- other secure pages load in the window
      {"https://outside.example/article", Allow, true, true},
      {"https://203.0.113.9/", Allow, true, true},
      {"https://outside.example:8443/", Allow, true, true},
      {"https://user@outside.example/", Refuse, false, false},
      {"https://:pw@outside.example/", Refuse, false, false},

      // --- everything else is refused
      {"http://outside.example/", Refuse, false, false},
      {"file:///etc/passwd", Refuse, false, false},
      {"FILE:///C:/Windows/win.ini", Refuse, false, false},
      {"javascript:alert(1)", Refuse, false, false},
      {"JavaScript:alert(1)", Refuse, false, false},
      {"ftp://outside.example/file", Refuse, false, false},
      {"ws://outside.example/", Refuse, false, false},
      {"zanto-desktop://auth/callback?code=x", Refuse, false, false},
      {"tel:+441234567890", Refuse, false, false},
      {"view-source:https://app.zanto.io/", Refuse, false, false},
      {"chrome://settings", Refuse, false, false},
      {"edge://settings", Refuse, false, false},
  };
  return table;
}

fw::url::Url parse_or_fail(const std::string& text) {
  auto parsed = fw::url::parse(text);
  if (!parsed) {
    ADD_FAILURE() << "test URL does not parse: " << text;
    return *fw::url::parse("about:invalid");
  }
  return *parsed;
}

TEST(NavigationPolicy, Table) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.url + " against " + c.origin + " with local pages on " + c.local.scheme +
                 "://" + c.local.host);
    const auto url = parse_or_fail(c.url);
    const auto origin = parse_or_fail(c.origin);
    EXPECT_EQ(describe(classify_navigation(url, origin, c.local, LoopbackWebApp::Refuse)),
              describe(c.decision));
    EXPECT_EQ(describe(classify_navigation(url, origin, c.local, LoopbackWebApp::Allow)),
              describe(c.decision_with_loopback.value_or(c.decision)));
    EXPECT_EQ(is_external_new_window_url(url), c.new_window_opens);
    EXPECT_EQ(is_openable_external_url(url, origin), c.openable);
  }
}

} // namespace
} // namespace zanto
