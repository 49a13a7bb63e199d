// The per-document permission check: what one document was granted never carries over to the
// next document, to another URL of the same document, or past a change of the tables.
#include "framework/core/document_grants.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

// Builds an Authority from a three-command app manifest and the given capabilities. The manifests
// and the resolved tables are moved into it, and a resolve error fails the test.
acl::Authority authority_for(std::vector<acl::Capability> capabilities) {
  acl::Manifest app;
  for (const char* command : {"send", "local_only", "late"})
    app.permissions[std::string("allow-") + command] = {
        std::string("allow-") + command, {command}, {}};
  acl::Manifests manifests{{std::string(acl::kAppManifestKey), app}};
  auto tables = acl::resolve(manifests, capabilities);
  EXPECT_TRUE(tables) << tables.error().message;
  return acl::Authority(std::move(manifests), std::move(*tables));
}

// A remote capability that applies only to the main window and only to URLs matching the listed
// patterns.
acl::Capability remote(std::string id, std::vector<std::string> urls,
                       std::vector<std::string> permissions) {
  acl::Capability capability;
  capability.identifier = std::move(id);
  capability.local = false;
  capability.remote_urls = std::move(urls);
  capability.windows = {"main"};
  capability.permissions = std::move(permissions);
  return capability;
}

// A main-window capability with no remote URLs. The steps below show it applies only on the local
// origin.
acl::Capability local(std::vector<std::string> permissions) {
  acl::Capability capability;
  capability.identifier = "local";
  capability.windows = {"main"};
  capability.permissions = std::move(permissions);
  return capability;
}

TEST(DocumentGrants, EachStepOfAWindowsLifeIsCheckedAgainstItsOwnDocument) {
  const auto authority = authority_for({remote("web", {"https://app.example/app/*"}, {"allow-send"}),
                                        local({"allow-local_only"})});
  DocumentGrants grants(custom_scheme_local_origin());
  const struct {
    const char* what;
    std::uint64_t document;
    const char* url;
    const char* command;
    bool allowed;
  } steps[] = {
      {"the loader", 1, "app://localhost/index.html", "local_only", true},
      {"the loader has no remote grant", 1, "app://localhost/index.html", "send", false},
      {"the web app", 2, "https://app.example/app/", "send", true},
      {"the web app again (resolved)", 2, "https://app.example/app/", "send", true},
      {"the web app lost the loader's grant", 2, "https://app.example/app/", "local_only", false},
      {"same document, URL moved outside the pattern", 2, "https://app.example/other", "send",
       false},
      {"same document, back under the pattern", 2, "https://app.example/app/chat", "send", true},
      {"another origin in a new document", 3, "https://evil.example/app/", "send", false},
      {"the same URL in a new document", 4, "https://app.example/app/", "send", true},
      {"an unknown command", 4, "https://app.example/app/", "nothing", false},
      {"a local page with a port-less other host", 5, "app://elsewhere/index.html", "local_only",
       false},
  };
  // The steps run in order against a single DocumentGrants, so each step sees what earlier steps
  // resolved. Document 2 reuses its resolution, while the same URL under document 4 is resolved
  // afresh.
  for (const auto& step : steps)
    EXPECT_EQ(grants.allows(authority, "main", step.document, step.url, step.command),
              step.allowed)
        << step.what;
  // The capabilities name only main, so the same document and URL under quick-ask are refused.
  EXPECT_FALSE(grants.allows(authority, "quick-ask", 4, "https://app.example/app/", "send"))
      << "another window's label";
}

TEST(DocumentGrants, ANavigationToAnotherOriginDropsTheGrant) {
  const auto authority = authority_for({remote("web", {"https://app.example/*"}, {"allow-send"})});
  DocumentGrants grants(custom_scheme_local_origin());
  ASSERT_TRUE(grants.allows(authority, "main", 7, "https://app.example/", "send"));
  // The document id alone changes nothing: the URL is checked too, should a backend reuse one.
  EXPECT_FALSE(grants.allows(authority, "main", 7, "https://other.example/", "send"));
  // A new document on the other origin is refused as well.
  EXPECT_FALSE(grants.allows(authority, "main", 8, "https://other.example/", "send"));
  // forget drops main's state. Afterwards document 8 is still refused, and a fresh document 9 on
  // the allowed origin is granted again.
  grants.forget("main");
  EXPECT_FALSE(grants.allows(authority, "main", 8, "https://other.example/", "send"));
  EXPECT_TRUE(grants.allows(authority, "main", 9, "https://app.example/", "send"));
}

TEST(DocumentGrants, ACapabilityAddedLaterReachesADocumentAlreadyResolved) {
  auto authority = authority_for({remote("web", {"https://app.example/*"}, {"allow-send"})});
  DocumentGrants grants(custom_scheme_local_origin());
  // late has no grant until its capability is added.
  ASSERT_FALSE(grants.allows(authority, "main", 1, "https://app.example/", "late"));
  // add_capability changes the authority in place. The next check on the already-resolved document
  // 1 sees late, and its earlier send grant still holds.
  ASSERT_TRUE(authority.add_capability(remote("late", {"https://app.example/*"}, {"allow-late"})));
  EXPECT_TRUE(grants.allows(authority, "main", 1, "https://app.example/", "late"));
  EXPECT_TRUE(grants.allows(authority, "main", 1, "https://app.example/", "send"));
}

} // namespace
} // namespace fw
