#include "framework/url/idna.h"
#include "framework/url/punycode.h"
#include "framework/url/utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace fw::url {
namespace {

TEST(DomainToAscii, LenientMatchesUrlHosts) {
  EXPECT_EQ(domain_to_ascii("EXAMPLE.com"), "example.com");
  EXPECT_EQ(domain_to_ascii("ExAmPle.CoM."), "example.com.");
  EXPECT_EQ(domain_to_ascii("Bücher.de"), "xn--bcher-kva.de");
  EXPECT_EQ(domain_to_ascii("faß.de"), "xn--fa-hia.de"); // non-transitional keeps ß
  EXPECT_EQ(domain_to_ascii("日本語。ＪＰ"), "xn--wgv71a119e.jp");
  EXPECT_EQ(domain_to_ascii("-x.ß"), "-x.xn--zca"); // CheckHyphens off
  EXPECT_EQ(domain_to_ascii("a\xC2\xAD"
                            "b"),
            "ab"); // soft hyphen is ignored
  EXPECT_EQ(domain_to_ascii(std::string(70, 'a') + ".é"), std::string(70, 'a') + ".xn--9ca");
}

TEST(DomainToAscii, LenientRejects) {
  EXPECT_EQ(domain_to_ascii(""), std::nullopt);
  EXPECT_EQ(domain_to_ascii("a b.com"), std::nullopt); // forbidden domain code point
  EXPECT_EQ(domain_to_ascii("a%b.com"), std::nullopt);
  EXPECT_EQ(domain_to_ascii("\xEF\xBF\xBD.com"), std::nullopt); // U+FFFD
  EXPECT_EQ(domain_to_ascii("\xFF.com"), std::nullopt);         // not UTF-8
  EXPECT_EQ(domain_to_ascii("xn--tešla"), std::nullopt);
  EXPECT_EQ(domain_to_ascii("\xE2\x80\x8D.example"), std::nullopt); // ZWJ: CheckJoiners
  EXPECT_EQ(domain_to_ascii("\xD9\x8A"
                            "a"),
            std::nullopt);                             // CheckBidi
  EXPECT_EQ(domain_to_ascii("xn--a.ß"), std::nullopt); // xn--a decodes to a disallowed U+0080
  EXPECT_EQ(domain_to_ascii("www.lookout.net\xE2\xA9\xB4"
                            "80"),
            std::nullopt); // maps to "::="
}

TEST(DomainToAscii, StrictAddsHyphenStd3AndLengthRules) {
  constexpr auto kStrict = DomainStrictness::Strict;
  EXPECT_EQ(domain_to_ascii("Bücher.de", kStrict), "xn--bcher-kva.de");
  EXPECT_EQ(domain_to_ascii("-x.com", kStrict), std::nullopt);
  EXPECT_EQ(domain_to_ascii("ab--c.com", kStrict), std::nullopt);
  EXPECT_EQ(domain_to_ascii("a_b.com", kStrict), std::nullopt);
  EXPECT_EQ(domain_to_ascii(std::string(64, 'a') + ".com", kStrict), std::nullopt);
  EXPECT_EQ(domain_to_ascii(std::string(63, 'a') + ".com", kStrict), std::string(63, 'a') + ".com");
  EXPECT_EQ(domain_to_ascii("xn--a.com", kStrict), std::nullopt);
  EXPECT_EQ(domain_to_ascii("a_b.com"), "a_b.com");
}

TEST(Punycode, KnownVectors) {
  EXPECT_EQ(detail::punycode_encode(U"bücher"), "bcher-kva");
  EXPECT_EQ(detail::punycode_encode(U"ß"), "zca");
  EXPECT_EQ(detail::punycode_encode(U"日本語"), "wgv71a119e");
  EXPECT_EQ(detail::punycode_decode("bcher-kva"), U"bücher");
  EXPECT_EQ(detail::punycode_decode("wgv71a119e"), U"日本語");
  EXPECT_EQ(detail::punycode_decode("tešla"), std::nullopt);
  EXPECT_EQ(detail::punycode_decode("99999999999999"), std::nullopt); // overflow
}

TEST(Punycode, RoundTripsLongMixedLabelsWithRepeats) {
  std::u32string label;
  for (int i = 0; i < 5000; ++i) {
    label.push_back(static_cast<char32_t>(i % 7 == 0 ? U'a' + i % 26 : 0x4E00 + (i * 37) % 3000));
  }
  const auto encoded = detail::punycode_encode(label);
  ASSERT_TRUE(encoded.has_value());
  EXPECT_EQ(detail::punycode_decode(*encoded), label);
}

} // namespace
} // namespace fw::url
