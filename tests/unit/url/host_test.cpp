#include "framework/url/host.h"

#include <gtest/gtest.h>

namespace fw::url {
namespace {

struct HostCase {
  std::string input;
  HostSyntax syntax;
  Host::Kind kind;
  std::string serialized;
};

class ParseHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(ParseHost, GivesKindAndSerialisation) {
  const HostCase& c = GetParam();
  const auto host = parse_host(c.input, c.syntax);
  ASSERT_TRUE(host.has_value()) << c.input;
  EXPECT_EQ(host->kind(), c.kind) << c.input;
  EXPECT_EQ(host->serialize(), c.serialized) << c.input;
}

using K = Host::Kind;
constexpr HostSyntax kSpecial = HostSyntax::Special;
constexpr HostSyntax kOpaque = HostSyntax::Opaque;

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHost,
    ::testing::Values(HostCase{"EXAMPLE.com", kSpecial, K::Domain, "example.com"},
                      HostCase{"ExAmPle.CoM.", kSpecial, K::Domain, "example.com."},
                      HostCase{"bücher.de", kSpecial, K::Domain, "xn--bcher-kva.de"},
                      HostCase{"b%C3%BCcher.de", kSpecial, K::Domain, "xn--bcher-kva.de"},
                      HostCase{"0x7f.1", kSpecial, K::IPv4, "127.0.0.1"},
                      HostCase{"2130706433", kSpecial, K::IPv4, "127.0.0.1"},
                      HostCase{"0177.0.0.01", kSpecial, K::IPv4, "127.0.0.1"},
                      HostCase{"0x", kSpecial, K::IPv4, "0.0.0.0"},
                      HostCase{"1.2.3.4.", kSpecial, K::IPv4, "1.2.3.4"},
                      HostCase{"0xffffffff", kSpecial, K::IPv4, "255.255.255.255"},
                      HostCase{"１２７.０.０.１", kSpecial, K::IPv4, "127.0.0.1"},
                      HostCase{"1.2.3.4a", kSpecial, K::Domain, "1.2.3.4a"},
                      HostCase{"[::1]", kSpecial, K::IPv6, "[::1]"},
                      HostCase{"[0:0:0:0:0:0:0:0]", kSpecial, K::IPv6, "[::]"},
                      HostCase{"[1:0:0:2:0:0:0:3]", kSpecial, K::IPv6, "[1:0:0:2::3]"},
                      HostCase{"[1:0:0:2:0:0:3:4]", kSpecial, K::IPv6, "[1::2:0:0:3:4]"},
                      HostCase{"[1:2:3:4:5:6:7:0]", kSpecial, K::IPv6, "[1:2:3:4:5:6:7:0]"},
                      HostCase{"[::ffff:192.168.0.1]", kSpecial, K::IPv6, "[::ffff:c0a8:1]"},
                      HostCase{"[ABCD::EF]", kOpaque, K::IPv6, "[abcd::ef]"},
                      HostCase{"Auth", kOpaque, K::Opaque, "Auth"},
                      HostCase{"bücher", kOpaque, K::Opaque, "b%C3%BCcher"},
                      HostCase{"0x7f.1", kOpaque, K::Opaque, "0x7f.1"},
                      HostCase{"a%zz", kOpaque, K::Opaque, "a%zz"},
                      HostCase{"", kOpaque, K::Empty, ""}));

struct BadHostCase {
  std::string input;
  HostSyntax syntax;
  ParseErrorCode error;
};

class RejectHost : public ::testing::TestWithParam<BadHostCase> {};

TEST_P(RejectHost, WithTheRightError) {
  const auto host = parse_host(GetParam().input, GetParam().syntax);
  ASSERT_FALSE(host.has_value()) << GetParam().input << " -> " << host->serialize();
  EXPECT_EQ(host.error(), GetParam().error) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RejectHost,
    ::testing::Values(BadHostCase{"", kSpecial, ParseErrorCode::HostMissing},
                      BadHostCase{"a b", kSpecial, ParseErrorCode::InvalidDomain},
                      BadHostCase{"a%20b", kSpecial, ParseErrorCode::InvalidDomain},
                      BadHostCase{"a%b", kSpecial, ParseErrorCode::InvalidDomain},
                      BadHostCase{"\xFF.com", kSpecial, ParseErrorCode::InvalidDomain},
                      BadHostCase{"%FF.com", kSpecial, ParseErrorCode::InvalidDomain},
                      BadHostCase{"256.0.0.1", kSpecial, ParseErrorCode::InvalidIpv4},
                      BadHostCase{"1.2.3.4.5", kSpecial, ParseErrorCode::InvalidIpv4},
                      BadHostCase{"4294967296", kSpecial, ParseErrorCode::InvalidIpv4},
                      BadHostCase{"foo.09", kSpecial, ParseErrorCode::InvalidIpv4},
                      BadHostCase{"foo.0x", kSpecial, ParseErrorCode::InvalidIpv4},
                      BadHostCase{"[::1", kSpecial, ParseErrorCode::InvalidIpv6},
                      BadHostCase{"[1::2::3]", kSpecial, ParseErrorCode::InvalidIpv6},
                      BadHostCase{"[1:2:3:4:5:6:7:8:9]", kOpaque, ParseErrorCode::InvalidIpv6},
                      BadHostCase{"[::1.2.3]", kSpecial, ParseErrorCode::InvalidIpv6},
                      BadHostCase{"[::01.2.3.4]", kSpecial, ParseErrorCode::InvalidIpv6},
                      BadHostCase{"a<b", kOpaque, ParseErrorCode::ForbiddenHostCodePoint},
                      BadHostCase{"a b", kOpaque, ParseErrorCode::ForbiddenHostCodePoint},
                      BadHostCase{"a^b", kOpaque, ParseErrorCode::ForbiddenHostCodePoint}));

TEST(Host, EqualityComparesKindAndValue) {
  EXPECT_EQ(*parse_host("0x7f.1", kSpecial), *parse_host("127.0.0.1", kSpecial));
  EXPECT_EQ(*parse_host("EXAMPLE.com", kSpecial), *parse_host("example.COM", kSpecial));
  EXPECT_NE(*parse_host("example.com", kSpecial), *parse_host("example.com", kOpaque));
  EXPECT_NE(*parse_host("example.com", kSpecial), *parse_host("example.com.", kSpecial));
}

} // namespace
} // namespace fw::url
