#include "framework/url/url.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace fw::url {
namespace {

Url must_parse(std::string_view input, const Url* base = nullptr) {
  auto url = parse(input, base);
  EXPECT_TRUE(url.has_value()) << input;
  return url.value_or(Url{});
}

TEST(Url, ComponentsOfTheShellsDeepLink) {
  const Url url = must_parse("ZANTO-DESKTOP://auth/callback?x#y");
  EXPECT_EQ(url.scheme(), "zanto-desktop");
  EXPECT_FALSE(url.is_special());
  ASSERT_TRUE(url.host().has_value());
  EXPECT_EQ(url.host()->kind(), Host::Kind::Opaque);
  EXPECT_EQ(url.hostname(), "auth");
  EXPECT_EQ(url.pathname(), "/callback");
  EXPECT_EQ(url.query(), "x");
  EXPECT_EQ(url.fragment(), "y");
  EXPECT_EQ(url.search(), "?x");
  EXPECT_EQ(url.hash(), "#y");
  EXPECT_EQ(url.href(), "zanto-desktop://auth/callback?x#y");
  EXPECT_TRUE(url.origin().is_opaque());
  EXPECT_EQ(url.origin().serialize(), "null");
}

TEST(Url, CredentialsPortsAndGetters) {
  const Url url = must_parse("HTTPS://us%65r:p%40ss@Example.COM:8443/a/./b/../c?q=1#top");
  EXPECT_EQ(url.username(), "us%65r");
  EXPECT_EQ(url.password(), "p%40ss");
  EXPECT_TRUE(url.has_password());
  EXPECT_EQ(url.port(), 8443);
  EXPECT_EQ(url.port_or_default(), 8443);
  EXPECT_EQ(url.protocol(), "https:");
  EXPECT_EQ(url.host_text(), "example.com:8443");
  EXPECT_EQ(url.port_text(), "8443");
  EXPECT_EQ(url.pathname(), "/a/c");
  EXPECT_EQ(url.href(), "https://us%65r:p%40ss@example.com:8443/a/c?q=1#top");
  EXPECT_EQ(url.origin().serialize(), "https://example.com:8443");
}

TEST(Url, DefaultPortIsDroppedButStillKnown) {
  const Url url = must_parse("https://example.com:443/");
  EXPECT_EQ(url.port(), std::nullopt);
  EXPECT_EQ(url.port_or_default(), 443);
  EXPECT_EQ(url.href(), "https://example.com/");
  EXPECT_EQ(must_parse("zanto-desktop://auth/").port_or_default(), 0);
  EXPECT_EQ(must_parse("http://h:0/").port(), 0);
}

TEST(Url, EmptyQueryAndFragmentAreKeptButHiddenByGetters) {
  const Url url = must_parse("https://example.com/?#");
  EXPECT_EQ(url.query(), "");
  EXPECT_EQ(url.fragment(), "");
  EXPECT_EQ(url.search(), "");
  EXPECT_EQ(url.hash(), "");
  EXPECT_EQ(url.href(), "https://example.com/?#");
}

TEST(Url, OpaquePaths) {
  const Url url = must_parse("mailto:Someone@Example.com");
  EXPECT_TRUE(url.has_opaque_path());
  EXPECT_FALSE(url.host().has_value());
  EXPECT_EQ(url.pathname(), "Someone@Example.com");
  EXPECT_TRUE(url.path_segments().empty());
}

struct FailureCase {
  std::string input;
  ParseErrorCode code;
};

class ParseFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ParseFailure, ReportsWhy) {
  const auto url = parse(GetParam().input);
  ASSERT_FALSE(url.has_value()) << GetParam().input << " -> " << url->href();
  EXPECT_EQ(url.error().code, GetParam().code);
  EXPECT_FALSE(url.error().message().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFailure,
    ::testing::Values(FailureCase{"", ParseErrorCode::MissingScheme},
                      FailureCase{"example.com/path", ParseErrorCode::MissingScheme},
                      FailureCase{"https://", ParseErrorCode::HostMissing},
                      FailureCase{"https://user@/", ParseErrorCode::HostMissing},
                      FailureCase{"zanto-desktop://user@", ParseErrorCode::HostMissing},
                      FailureCase{"zanto-desktop://:1/", ParseErrorCode::HostMissing},
                      FailureCase{"https://h:65536/", ParseErrorCode::InvalidPort},
                      FailureCase{"https://h:8o/", ParseErrorCode::InvalidPort},
                      FailureCase{"https://exa mple.com/", ParseErrorCode::InvalidDomain},
                      FailureCase{"https://1.2.3.256/", ParseErrorCode::InvalidIpv4},
                      FailureCase{"https://[::1/", ParseErrorCode::InvalidIpv6},
                      FailureCase{"zanto-desktop://a<b/", ParseErrorCode::ForbiddenHostCodePoint}));

TEST(Url, RelativeResolution) {
  const Url base = must_parse("https://user:pw@example.com:8443/a/b/c?q#f");
  const struct {
    const char* input;
    const char* href;
  } cases[] = {
      {"d", "https://user:pw@example.com:8443/a/b/d"},
      {"../d", "https://user:pw@example.com:8443/a/d"},
      {"/d", "https://user:pw@example.com:8443/d"},
      {"//other.example/x", "https://other.example/x"},
      {"?y", "https://user:pw@example.com:8443/a/b/c?y"},
      {"#g", "https://user:pw@example.com:8443/a/b/c?q#g"},
      {"", "https://user:pw@example.com:8443/a/b/c?q"},
      {"../../../../x", "https://user:pw@example.com:8443/x"},
      {"https:x", "https://user:pw@example.com:8443/a/b/x"},
      {"http:x", "http://x/"},
      {"\\\\evil.example\\x", "https://evil.example/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(must_parse(c.input, &base).href(), c.href) << c.input;
  }
  const Url opaque = must_parse("zanto-desktop:opaque?x");
  EXPECT_EQ(must_parse("#f", &opaque).href(), "zanto-desktop:opaque?x#f");
  EXPECT_FALSE(parse("f", &opaque).has_value());
}

TEST(Origin, SameOriginIsSchemeHostAndPort) {
  const auto origin = [](std::string_view s) { return must_parse(s).origin(); };
  EXPECT_TRUE(same_origin(origin("https://example.com/a"), origin("HTTPS://EXAMPLE.com:443/b?c")));
  EXPECT_TRUE(same_origin(origin("http://127.0.0.1/"), origin("http://0x7f.1/")));
  EXPECT_TRUE(same_origin(origin("http://[::1]:80/"), origin("http://[0::1]/")));
  EXPECT_TRUE(same_origin(origin("https://bücher.de/"), origin("https://xn--bcher-kva.de/")));
  EXPECT_FALSE(same_origin(origin("https://example.com/"), origin("http://example.com/")));
  EXPECT_FALSE(same_origin(origin("https://example.com/"), origin("https://example.com:8443/")));
  EXPECT_FALSE(same_origin(origin("https://example.com/"), origin("https://www.example.com/")));
  EXPECT_FALSE(same_origin(origin("https://example.com/"), origin("https://example.com./")));
  EXPECT_FALSE(
      same_origin(origin("https://example.com@evil.example/"), origin("https://example.com/")));
}

TEST(Origin, OpaqueOriginsAreNeverSameOrigin) {
  const Origin deep_link = must_parse("zanto-desktop://auth/callback").origin();
  EXPECT_TRUE(deep_link.is_opaque());
  EXPECT_FALSE(same_origin(deep_link, deep_link));
  EXPECT_FALSE(same_origin(must_parse("file:///etc/passwd").origin(),
                           must_parse("file:///etc/passwd").origin()));
  EXPECT_FALSE(same_origin(Origin{}, must_parse("https://example.com/").origin()));
}

TEST(Origin, TupleAccessors) {
  const Origin origin = must_parse("wss://Example.com:8443/socket").origin();
  EXPECT_FALSE(origin.is_opaque());
  EXPECT_EQ(origin.scheme(), "wss");
  EXPECT_EQ(origin.host().serialize(), "example.com");
  EXPECT_EQ(origin.port(), 8443);
}

TEST(Origin, BlobUrlsTakeTheOriginOfAnInnerHttpUrl) {
  const struct {
    const char* input;
    const char* origin;
  } cases[] = {
      {"blob:https://example.com/0c8a5e4a", "https://example.com"},
      {"blob:http://localhost:8080/x", "http://localhost:8080"},
      {"blob:HTTPS://EXAMPLE.COM:443/x", "https://example.com"},
      {"blob:zanto-desktop://auth/x", "null"},
      {"blob:ftp://example.com/x", "null"},
      {"blob:file:///x", "null"},
      {"blob:blob:https://example.com/", "null"},
      {"blob:not a url", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(must_parse(c.input).origin().serialize(), c.origin) << c.input;
  }
  EXPECT_TRUE(same_origin(must_parse("blob:https://example.com/id").origin(),
                          must_parse("https://example.com/page").origin()));
}

TEST(Url, TabsNewlinesAndSurroundingControlsAreIgnored) {
  EXPECT_EQ(must_parse("\x01 ht\ttp://exa\nmple.com/pa\rth \x1f").href(),
            "http://example.com/path");
}

TEST(Url, BytesThatAreNotUtf8ReadAsReplacementCharacters) {
  EXPECT_EQ(must_parse("https://example.com/\xFF?\xC3#\xED\xA0\x80").href(),
            "https://example.com/%EF%BF%BD?%EF%BF%BD#%EF%BF%BD%EF%BF%BD%EF%BF%BD");
  EXPECT_FALSE(parse("https://\xFF.example/").has_value());
  EXPECT_EQ(must_parse(std::string_view("https://example.com/a\0b", 23)).pathname(), "/a%00b");
  EXPECT_FALSE(parse(std::string_view("https://exa\0mple.com/", 21)).has_value());
}

TEST(Url, MegabyteInputsParse) {
  std::string path = "https://example.com";
  for (int i = 0; i < 200000; ++i) {
    path += "/a/..";
  }
  EXPECT_EQ(must_parse(path).pathname(), "/");
  const std::string query = "https://example.com/?" + std::string(4 << 20, '\'');
  EXPECT_EQ(must_parse(query).query()->size(), 3u * (4u << 20));
  const std::string host = "https://" + std::string(1 << 20, 'a') + ".com/";
  EXPECT_EQ(must_parse(host).hostname().size(), (1u << 20) + 4);
  std::string unicode_host = "https://";
  for (int i = 0; i < 100000; ++i) {
    unicode_host += "\xE4\xB8\x80"; // U+4E00
  }
  EXPECT_TRUE(parse(unicode_host + ".com/").has_value());
}

TEST(Url, HrefParsesBackToTheSameUrl) {
  std::mt19937 random(12345);
  const std::string alphabet = "ab:/\\?#@[]%.2eE\t \x7f\xC3\xA9-+0x1fFzZ";
  for (int i = 0; i < 20000; ++i) {
    std::string input = i % 2 == 0 ? "http://" : "sc:";
    const int length = static_cast<int>(random() % 24);
    for (int k = 0; k < length; ++k) {
      input.push_back(alphabet[random() % alphabet.size()]);
    }
    const auto url = parse(input);
    if (!url) {
      continue;
    }
    const auto again = parse(url->href());
    ASSERT_TRUE(again.has_value()) << input << " -> " << url->href();
    EXPECT_EQ(again->href(), url->href()) << input;
    EXPECT_EQ(*again, *url) << input;
  }
}

} // namespace
} // namespace fw::url
