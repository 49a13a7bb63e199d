#include "tests/integration/support/windows.h"

#include "framework/backends/headless/headless.h"

namespace zanto::testing {

void show_page(fw::AppHandle app, const std::string& label, const std::string& url) {
  if (!app.window(label).exists()) {
    fw::WindowSpec spec;
    spec.label = label;
    spec.url = url;
    (void)app.create_window(spec);
  }
  fw::headless::controller().force_url(label, url);
}

} // namespace zanto::testing
