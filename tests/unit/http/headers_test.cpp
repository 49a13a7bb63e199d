#include "framework/http/headers.h"
#include "framework/http/response_head_parser.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace fw::http {
namespace {

using Fields = std::vector<Headers::Field>;

TEST(Headers, LookupIgnoresAsciiCase) {
  const Headers headers(Fields{{"Content-Type", "text/plain"}, {"X-Empty", ""}});
  for (const char* name : {"Content-Type", "content-type", "CONTENT-TYPE", "cOnTeNt-TyPe"}) {
    EXPECT_EQ(headers.find(name), "text/plain") << name;
  }
  EXPECT_EQ(headers.find("x-empty"), "");
  EXPECT_FALSE(headers.find("Content-Typ").has_value());
  EXPECT_FALSE(headers.find("Content-Type-X").has_value());
}

TEST(Headers, RepeatedFieldsKeepArrivalOrder) {
  const Headers headers(
      Fields{{"Set-Cookie", "a=1"}, {"Other", "x"}, {"set-cookie", "b=2"}, {"SET-COOKIE", "c=3"}});
  EXPECT_EQ(headers.find("Set-Cookie"), "a=1");
  EXPECT_EQ(headers.find_all("set-cookie"), (std::vector<std::string_view>{"a=1", "b=2", "c=3"}));
  EXPECT_TRUE(headers.find_all("missing").empty());
}

struct HeadCase {
  const char* name;
  std::vector<std::string> lines;
  Fields expected;
  friend void PrintTo(const HeadCase& c, std::ostream* out) { *out << c.name; }
};

class ResponseHeadParsing : public ::testing::TestWithParam<HeadCase> {};

TEST_P(ResponseHeadParsing, CollectsTheFinalHeadsFields) {
  ResponseHeadParser parser;
  for (const auto& line : GetParam().lines) {
    parser.feed(line);
  }
  EXPECT_EQ(parser.take().fields(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ResponseHeadParsing,
    ::testing::Values(
        HeadCase{
            "SpacesAroundValueAndLineEndingDropped",
            {"HTTP/1.1 200 OK\r\n", "Content-Type:  text/html \t\r\n", "X-Bare:value\n", "\r\n"},
            {{"Content-Type", "text/html"}, {"X-Bare", "value"}}},
        HeadCase{"ColonsInValueKept",
                 {"HTTP/1.1 301 Moved\r\n", "Location: http://host:8080/a:b\r\n", "\r\n"},
                 {{"Location", "http://host:8080/a:b"}}},
        HeadCase{
            "EmptyValueKept", {"HTTP/1.1 200 OK\r\n", "X-Empty:\r\n", "\r\n"}, {{"X-Empty", ""}}},
        HeadCase{"InterimHeadDiscarded",
                 {"HTTP/1.1 100 Continue\r\n", "X-Interim: 1\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
                  "X-Final: 2\r\n", "\r\n"},
                 {{"X-Final", "2"}}},
        HeadCase{"RedirectHeadDiscardedWhenFollowed",
                 {"HTTP/2 302\r\n", "location: /next\r\n", "\r\n", "HTTP/2 200\r\n",
                  "content-length: 0\r\n", "\r\n"},
                 {{"content-length", "0"}}},
        HeadCase{"FoldedLineJoinsPreviousValue",
                 {"HTTP/1.1 200 OK\r\n", "X-Long: first\r\n", "   second part\r\n", "\tthird\r\n",
                  "\r\n"},
                 {{"X-Long", "first second part third"}}},
        HeadCase{"LinesWithoutNameIgnored",
                 {"HTTP/1.1 200 OK\r\n", "garbage without colon\r\n", ": no name\r\n",
                  "  folded before any field\r\n", "X-Ok: 1\r\n", "\r\n"},
                 {{"X-Ok", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace fw::http
