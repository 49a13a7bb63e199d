/*
 * Tests serve_asset against the fixture AssetSet: file keys, script hashes, content types,
 * decompressed bodies, the Content-Security-Policy header on HTML, and the 404 and 500 answers.
 * Expected bodies are read straight from the folder named by FW_FIXTURE_DIR, and expected hashes
 * come from the openssl program, so neither relies on the code under test. HTML responses are the
 * only ones expected to carry a header, holding kPolicy with the script hashes added to
 * script-src.
 */
#include "framework/core/assets.h"
#include "tests/support/run_and_capture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fw_test {
fw::AssetSet fixture_assets();
}

namespace fw {
namespace {

// Policy passed to every serve_asset call; its script-src is the one the HTML test expects to be
// extended.
constexpr std::string_view kPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'";

// Reads the fixture file whole and in binary; a missing file is reported as a test failure and
// gives an empty string.
std::string fixture_bytes(const std::string& relative) {
  std::ifstream stream(std::filesystem::path(FW_FIXTURE_DIR) / relative, std::ios::binary);
  EXPECT_TRUE(stream.good()) << relative;
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Computed by the openssl command line, independently of the tool's own hashing.
std::string openssl_hash_source(const std::string& relative) {
  const std::string openssl = zanto::test::shell_quote(FW_OPENSSL);
  const std::string file =
      zanto::test::shell_quote((std::filesystem::path(FW_FIXTURE_DIR) / relative).string());
  // The binary digest is base64-encoded on one line (-A), giving the text that follows sha256- in
  // a hash source.
  auto result = zanto::test::run_shell(openssl + " dgst -sha256 -binary " + file + " | " + openssl +
                                       " base64 -A");
  EXPECT_EQ(result.exit_code, 0) << result.standard_output;
  // Wraps the digest as a quoted hash source, the form script_hashes holds.
  return "'sha256-" + result.standard_output + "'";
}

class ServeAsset : public ::testing::Test {
protected:
  // Each test gets a freshly built set.
  const AssetSet assets = fw_test::fixture_assets();
};

// The expected keys are in sorted order and exclude /.gitkeep, which the 404 test also requests,
// so dot files are left out and every other file appears exactly once.
TEST_F(ServeAsset, EmbedsEveryVisibleFileOnce) {
  std::vector<std::string> keys;
  for (const auto& [key, asset] : assets.files)
    keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"/a.js", "/b.js", "/empty.bin", "/index.html", "/logo.png",
                                      "/style.css", "/sub/data.json", "/sub/page.html"}));
}

// Only a.js and b.js are hashed, in that order, and each hash must equal openssl's, which checks
// the SHA-256 and base64 steps independently.
TEST_F(ServeAsset, ScriptHashesMatchOpenSslInTheGivenOrder) {
  EXPECT_EQ(assets.script_hashes,
            (std::vector<std::string>{openssl_hash_source("a.js"), openssl_hash_source("b.js")}));
}

// Each file must decompress to exactly its fixture bytes, the empty file included, and be served
// with the content type listed for it; non-HTML responses carry no headers.
TEST_F(ServeAsset, ServesDecompressedBytesWithTheirContentType) {
  struct Case {
    std::string path;
    std::string file;
    std::string_view content_type;
  };
  for (const auto& c : std::vector<Case>{
           {"/a.js", "a.js", "text/javascript; charset=utf-8"},
           {"/b.js", "b.js", "text/javascript; charset=utf-8"},
           {"/style.css", "style.css", "text/css; charset=utf-8"},
           {"/logo.png", "logo.png", "image/png"},
           {"/sub/data.json", "sub/data.json", "application/json"},
           {"/empty.bin", "empty.bin", "application/octet-stream"},
       }) {
    const auto response = serve_asset(assets, c.path, kPolicy);
    EXPECT_EQ(response.status, 200) << c.path;
    EXPECT_EQ(response.content_type, c.content_type) << c.path;
    EXPECT_EQ(response.body, fixture_bytes(c.file)) << c.path;
    EXPECT_TRUE(response.headers.empty()) << c.path << " carries headers";
  }
}

// The root and index.html, with or without a query or fragment, serve the same page, and nested
// HTML gets the header too. The expected policy is kPolicy with both hashes appended to
// script-src.
TEST_F(ServeAsset, HtmlCarriesThePolicyWithTheScriptHashes) {
  const std::string expected_policy = "default-src 'self'; img-src 'self' data:; style-src "
                                      "'self'; script-src 'self' " +
                                      openssl_hash_source("a.js") + " " +
                                      openssl_hash_source("b.js");
  struct Case {
    std::string path;
    std::string file;
  };
  for (const auto& c : std::vector<Case>{{"/", "index.html"},
                                         {"/index.html", "index.html"},
                                         {"/index.html?lang=en#top", "index.html"},
                                         {"/?x=1", "index.html"},
                                         {"/sub/page.html", "sub/page.html"}}) {
    const auto response = serve_asset(assets, c.path, kPolicy);
    EXPECT_EQ(response.status, 200) << c.path;
    EXPECT_EQ(response.content_type, "text/html; charset=utf-8") << c.path;
    EXPECT_EQ(response.body, fixture_bytes(c.file)) << c.path;
    // ASSERT ends the test here when the count is wrong, so headers[0] is never read out of range.
    ASSERT_EQ(response.headers.size(), 1u) << c.path;
    EXPECT_EQ(response.headers[0].first, "Content-Security-Policy");
    EXPECT_EQ(response.headers[0].second, expected_policy);
  }
}

// The misses are a hidden file, a folder with and without a slash, wrong case, a slash after a
// file name, a path without its leading slash, and the empty path; each must give 404 with no body
// and no headers.
TEST_F(ServeAsset, UnknownPathsAnswer404WithoutBody) {
  for (const std::string_view path :
       {"/missing.js", "/.gitkeep", "/sub", "/sub/", "/A.js", "/index.html/", "a.js", ""}) {
    const auto response = serve_asset(assets, path, kPolicy);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_TRUE(response.body.empty()) << path;
    EXPECT_TRUE(response.headers.empty()) << path;
  }
}

// Puts three damaged copies of the compressed index page in turn under /index.html and requests /;
// each must give 500 with no body and no headers.
TEST(ServeCorruptAsset, Answers500) {
  const AssetSet valid = fw_test::fixture_assets();
  const auto& compressed = valid.files.at("/index.html").compressed;
  const std::vector<std::uint8_t> garbage{0xde, 0xad, 0xbe, 0xef, 0x00, 0x11};
  // Drops the last byte, which requires the valid data to be non-empty.
  const std::vector<std::uint8_t> truncated(compressed.begin(), compressed.end() - 1);
  std::vector<std::uint8_t> trailing(compressed.begin(), compressed.end());
  // The valid data plus one extra byte, so bytes after the end of the compressed stream also count
  // as corrupt.
  trailing.push_back(0x00);

  const std::vector<const std::vector<std::uint8_t>*> corrupt = {&garbage, &truncated, &trailing};
  for (const auto* bytes : corrupt) {
    AssetSet assets;
    assets.files.emplace("/index.html",
                         EmbeddedAsset{"text/html; charset=utf-8", std::span(*bytes)});
    const auto response = serve_asset(assets, "/", kPolicy);
    EXPECT_EQ(response.status, 500);
    EXPECT_TRUE(response.body.empty());
    EXPECT_TRUE(response.headers.empty());
  }
}

} // namespace
} // namespace fw
