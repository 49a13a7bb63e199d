// The program's Quick Ask page as the program embeds it, in WebKitGTK under the custom scheme:
// its module scripts load under the content-security policy with the script hashes, and it talks
// through the real bridge.
#include "framework/core/assets.h"
#include "framework/core/platform.h"
#include "src/startup/app_context.h"
#include "tests/e2e/backend_smoke/smoke_host.h"

#include <gtest/gtest.h>

namespace zanto::test {
namespace {

class QuickAskPage : public PlatformTest {};

TEST_F(QuickAskPage, LoadsItsModulesUnderThePolicyAndTalksThroughTheBridge) {
  const fw::Context context = build_app_context(embedded_shell_assets()).value();
  for (const char* path : {"/quick-ask.html", "/quick-ask.js", "/quick-ask-logic.js",
                           "/quick-ask.css"})
    host->assets[path] =
        fw::serve_asset(context.assets, path, context.config.content_security_policy);

  std::vector<double> heights;
  std::vector<fw::Json> submitted;
  const auto step = [&](const std::string& script) {
    platform->post([&, script] { (void)platform->eval("quick-ask", script); });
  };
  host->commands["quick_ask_resize"] = [&](fw::PageCall& call) {
    heights.push_back(call.args.value("height", 0.0));
    call.settle(true, nullptr);
    if (heights.size() == 1) // at load: three lines of text
      step("const f = document.getElementById('prompt'); f.value = 'one\\ntwo\\nthree ';"
           "f.dispatchEvent(new Event('input'));");
    else if (heights.size() == 2) // then the send button
      step("document.getElementById('send').click();");
    else // emptied after the submit
      platform->post([&] { platform->quit(0); });
  };
  host->commands["quick_ask_submit"] = [&](fw::PageCall& call) {
    submitted.push_back(call.args);
    call.settle(true, nullptr);
  };

  fw::WindowSpec spec;
  spec.label = "quick-ask";
  spec.url = "quick-ask.html";
  spec.title = "Ask Kefo";
  spec.inner_size = {640, 64};
  spec.decorations = false;
  spec.transparent = true;
  ASSERT_TRUE(host->run([&] { ASSERT_TRUE(platform->create_window(spec)); }))
      << "the page never asked for its size: a script did not load";

  EXPECT_EQ(heights, (std::vector<double>{64, 112, 64}));
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_EQ(submitted[0], fw::Json::parse(R"({"text":"one\ntwo\nthree "})"));
}

} // namespace
} // namespace zanto::test
