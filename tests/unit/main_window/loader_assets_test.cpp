// The shell's pages as the program embeds and serves them: the content-security policy of both
// pages with the three scripts' hashes (computed here with openssl, independently of the build
// tool), and the icon's format.
#include "framework/core/assets.h"
#include "src/startup/app_context.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace zanto {
namespace {

namespace fs = std::filesystem;

const fs::path kShellDir = ZANTO_SHELL_DIR;

std::string command_output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe)
    return {};
  std::string output;
  std::array<char, 256> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
    output.append(buffer.data(), n);
  return output;
}

// "'sha256-…'" of a file, by the openssl command line.
std::string csp_hash_of(const fs::path& file) {
  const std::string openssl = ZANTO_OPENSSL;
  const std::string digest = command_output(openssl + " dgst -sha256 -binary '" + file.string() +
                                            "' | " + openssl + " base64 -A");
  return "'sha256-" + digest + "'";
}

std::optional<std::string> header(const fw::AssetResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers)
    if (key == name)
      return value;
  return std::nullopt;
}

TEST(ShellAssets, PagesCarryThePolicyWithTheScriptHashesOtherFilesNone) {
  const fw::Context context = build_app_context(embedded_shell_assets()).value();
  const std::string& policy = context.config.content_security_policy;
  ASSERT_TRUE(policy.ends_with("script-src 'self'")) << policy;

  // Every page lists the scripts of all pages, in this order.
  std::string hashes;
  for (const char* script : {"loader.js", "quick-ask-logic.js", "quick-ask.js"})
    hashes += " " + csp_hash_of(kShellDir / script);
  const std::string expected = policy + hashes;

  struct Page {
    const char* path;
    const char* script_tag;
  };
  for (const Page& page : {Page{"/index.html", "<script src=\"loader.js\"></script>"},
                           Page{"/quick-ask.html",
                                "<script type=\"module\" src=\"quick-ask.js\"></script>"}}) {
    SCOPED_TRACE(page.path);
    const auto response = fw::serve_asset(context.assets, page.path, policy);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(header(response, "Content-Security-Policy"), expected);
    EXPECT_NE(response.body.find(page.script_tag), std::string::npos);
  }

  for (const char* other : {"/loader.js", "/loader.css", "/zanto-icon.png", "/quick-ask.js",
                            "/quick-ask-logic.js", "/quick-ask.css"}) {
    SCOPED_TRACE(other);
    const auto response = fw::serve_asset(context.assets, other, policy);
    EXPECT_EQ(response.status, 200);
    EXPECT_FALSE(header(response, "Content-Security-Policy").has_value());
  }
  // A module script of any other type is refused by the engine.
  for (const char* module : {"/quick-ask.js", "/quick-ask-logic.js"})
    EXPECT_TRUE(fw::serve_asset(context.assets, module, policy).content_type.starts_with(
        "text/javascript"))
        << module;
}

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST(ShellAssets, IconIsA1024SquareRgbaPng) {
  const auto icon = fw::serve_asset(embedded_shell_assets(), "/zanto-icon.png", "");
  ASSERT_EQ(icon.status, 200);
  EXPECT_EQ(icon.content_type, "image/png");
  const std::string& png = icon.body;
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(big_endian(png, 16), 1024u);   // width
  EXPECT_EQ(big_endian(png, 20), 1024u);   // height
  EXPECT_EQ(static_cast<int>(png[24]), 8); // bits per channel
  EXPECT_EQ(static_cast<int>(png[25]), 6); // colour type: RGBA
}

} // namespace
} // namespace zanto
