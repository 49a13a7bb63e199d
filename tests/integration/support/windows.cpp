/*
 * Helpers for tests that drive windows on the headless backend: web-app URLs, long repeated
 * strings, making a window show a given page, and the CallingWindow a command would see for a call
 * from a window's current URL.
 */
#include "tests/integration/support/windows.h"

#include "framework/backends/headless/headless.h"
#include "src/base/web_app_origin.h"

namespace zanto::testing {

std::string web_app_url(const std::string& path) {
  return app_origin().origin().serialize() + path;
}

std::string repeat(const std::string& unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i)
    out += unit;
  return out;
}

void show_page(fw::AppHandle app, const std::string& label, const std::string& url) {
  // An existing window is not recreated; either way force_url then sets what it shows, so a window
  // created here is given the URL twice.
  if (!app.window(label).exists()) {
    fw::WindowSpec spec;
    spec.label = label;
    spec.url = url;
    (void)app.create_window(spec);
  }
  fw::headless::controller().force_url(label, url);
}

fw::CallingWindow caller_showing(fw::AppHandle app, const std::string& label) {
  // A window that cannot tell its URL gives a caller with no URL rather than an empty string.
  auto url = app.window(label).current_url();
  return fw::CallingWindow(app, label,
                           url ? std::optional<std::string>(*url) : std::optional<std::string>());
}

} // namespace zanto::testing
