// Rules every backend keeps, checked on the headless backend through the public window calls:
// one error for a label that names no window.
#include "tests/unit/core/headless_app_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace fw {
namespace {

using PlatformRulesTest = HeadlessAppTest;

template <class T> Error error_of(const Result<T>& result) {
  return result ? Error{} : result.error();
}

TEST_F(PlatformRulesTest, EveryWindowCallOnAMissingLabelAnswersTheOneNotFoundError) {
  const WindowHandle ghost = handle().window("ghost");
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
      {"set_position", [&] { return error_of(ghost.set_position({1, 2})); }},
      {"outer_position", [&] { return error_of(ghost.outer_position()); }},
      {"set_inner_size", [&] { return error_of(ghost.set_inner_size({3, 4})); }},
      {"outer_size", [&] { return error_of(ghost.outer_size()); }},
      {"scale_factor", [&] { return error_of(ghost.scale_factor()); }},
      {"current_url", [&] { return error_of(ghost.current_url()); }},
      {"navigate", [&] { return error_of(ghost.navigate("https://app.example/")); }},
      {"eval", [&] { return error_of(ghost.eval("1")); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    const Error error = call();
    EXPECT_EQ(error.kind, ErrorKind::NotFound);
    EXPECT_EQ(error.message, "Window ghost not found");
  }
}

} // namespace
} // namespace fw
