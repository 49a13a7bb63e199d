// Rules every backend keeps, checked on the headless backend through the public window calls:
// one error for a label that names no window, page addresses turned into URLs on the backend's
// local origin, and relative folders refused.
#include "tests/unit/core/headless_app_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace fw {
namespace {

using PlatformRulesTest = HeadlessAppTest;

// Reduces a Result of any value type to its Error, or to a default Error when it holds a value, so
// the one loop below can check calls whose results have different types.
template <class T> Error error_of(const Result<T>& result) {
  return result ? Error{} : result.error();
}

TEST_F(PlatformRulesTest, EveryWindowCallOnAMissingLabelAnswersTheOneNotFoundError) {
  // Asking for a handle to a label that no window has does not fail by itself; each call made
  // through the handle is what must report the missing window.
  const WindowHandle ghost = handle().window("ghost");
  // Each entry pairs the name shown by SCOPED_TRACE with a lambda that makes the call and keeps
  // only its Error.
  const std::vector<std::pair<const char*, std::function<Error()>>> calls = {
      {"show", [&] { return error_of(ghost.show()); }},
      {"hide", [&] { return error_of(ghost.hide()); }},
      {"set_focus", [&] { return error_of(ghost.set_focus()); }},
      {"unminimize", [&] { return error_of(ghost.unminimize()); }},
      {"destroy", [&] { return error_of(ghost.destroy()); }},
      {"is_visible", [&] { return error_of(ghost.is_visible()); }},
      {"is_minimized", [&] { return error_of(ghost.is_minimized()); }},
      {"is_maximized", [&] { return error_of(ghost.is_maximized()); }},
      {"set_maximized", [&] { return error_of(ghost.set_maximized(true)); }},
      {"set_position",
       [&] {
         // The argument values play no part here, because the expected answer is the same for
         // every call.
         return error_of(ghost.set_position({1, 2}));
       }},
      {"outer_position", [&] { return error_of(ghost.outer_position()); }},
      {"set_inner_size",
       [&] {
         return error_of(ghost.set_inner_size({3, 4}));
       }},
      {"outer_size", [&] { return error_of(ghost.outer_size()); }},
      {"scale_factor", [&] { return error_of(ghost.scale_factor()); }},
      {"current_url", [&] { return error_of(ghost.current_url()); }},
      {"navigate", [&] { return error_of(ghost.navigate("https://app.example/")); }},
      {"eval", [&] { return error_of(ghost.eval("1")); }},
      // State that not every backend has: the missing window is still the answer, not "cannot".
      {"inner_size", [&] { return error_of(ghost.inner_size()); }},
      {"is_fullscreen", [&] { return error_of(ghost.is_fullscreen()); }},
      {"set_fullscreen", [&] { return error_of(ghost.set_fullscreen(true)); }},
      {"is_decorated", [&] { return error_of(ghost.is_decorated()); }},
      {"set_decorations", [&] { return error_of(ghost.set_decorations(false)); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    const Error error = call();
    EXPECT_EQ(error.kind, ErrorKind::NotFound);
    // The message carries the label as given: for the label ghost it reads exactly Window ghost
    // not found, with no quotes.
    EXPECT_EQ(error.message, "Window ghost not found");
  }
}

TEST(PageUrl, AnAddressWithoutASchemeIsAnEmbeddedFileOnTheGivenOrigin) {
  const LocalPageOrigin custom = custom_scheme_local_origin();
  const LocalPageOrigin intercepted{"https", std::string(kAssetHttpHost)};
  struct Case {
    const char* address;
    const LocalPageOrigin& origin;
    const char* url;
  };
  // A leading slash is dropped, so index.html and /index.html give the same URL, and
  // //evil.example/x stays a path on the local origin instead of naming another host. Text before
  // a colon counts as a scheme only when it is a valid one, so dir/a:b.html (slash first) and 1x:y
  // (digit first) are files while web+app.x-y:z passes through unchanged. An empty address gives
  // the origin's root.
  const Case cases[] = {
      {"index.html", custom, "app://localhost/index.html"},
      {"/index.html", custom, "app://localhost/index.html"},
      {"//evil.example/x", custom, "app://localhost/evil.example/x"},
      {"", custom, "app://localhost/"},
      {"dir/a:b.html", custom, "app://localhost/dir/a:b.html"},
      {"1x:y", custom, "app://localhost/1x:y"},
      {"index.html", intercepted, "https://shell.localhost/index.html"},
      {"https://app.example/a?b", custom, "https://app.example/a?b"},
      {"about:blank", custom, "about:blank"},
      {"data:text/html,hi", intercepted, "data:text/html,hi"},
      {"web+app.x-y:z", custom, "web+app.x-y:z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(page_url(c.address, c.origin), c.url);
  }
}

TEST_F(PlatformRulesTest, WindowsLoadAndNavigateToThePageUrlOfTheirAddress) {
  const struct {
    const char* address;
    const char* url;
  } cases[] = {
      {"index.html", "app://localhost/index.html"},
      {"/settings/index.html", "app://localhost/settings/index.html"},
      {"about:blank", "about:blank"},
      {"https://app.example/", "https://app.example/"},
  };
  auto app = handle();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    WindowSpec spec;
    spec.label = "opened";
    spec.url = c.address;
    ASSERT_TRUE(app.create_window(spec));
    // The headless controller reports the URL the backend was given, so this checks the conversion
    // done when a window is created.
    EXPECT_EQ(headless::controller().window("opened").url, c.url);
    // Destroyed so the same label can be created again for the navigate check and for the next
    // case.
    ASSERT_TRUE(app.window("opened").destroy());

    spec.url = "https://start.example/";
    ASSERT_TRUE(app.create_window(spec));
    ASSERT_TRUE(app.window("opened").navigate(c.address));
    EXPECT_EQ(headless::controller().window("opened").url, c.url);
    ASSERT_TRUE(app.window("opened").destroy());
  }
}

// The rule holds per folder: ./data and ../dl are as relative as a bare name, and in the mixed row
// only the absolute folder survives.
TEST_F(PlatformRulesTest, RelativeFoldersCountAsUnknown) {
  const struct {
    const char* name;
    // Both members list the same three folders; an empty brace initialiser means that none of them
    // is known.
    AppDirectories given;
    AppDirectories answered;
  } cases[] = {
      {"absolute kept", {"/cfg", "/data", "/dl"}, {"/cfg", "/data", "/dl"}},
      {"relative dropped", {"cfg", "./data", "../dl"}, {}},
      {"mixed", {"/cfg", "data", "dl"}, {"/cfg", std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    headless::controller().set_directories(c.given);
    const AppDirectories folders = handle().directories();
    EXPECT_EQ(folders.roaming_data, c.answered.roaming_data);
    EXPECT_EQ(folders.local_data, c.answered.local_data);
    EXPECT_EQ(folders.downloads, c.answered.downloads);
  }
}

} // namespace
} // namespace fw
