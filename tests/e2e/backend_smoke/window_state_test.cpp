// The window-state plug-in on the real GTK backend, through the framework's builder: a window's
// geometry is saved when it is closed and restored when a window with its label is created.
#include "framework/backends/gtk/gtk_backend.h"
#include "framework/core/app.h"
#include "framework/plugins/window_state/window_state_plugin.h"
#include "tests/e2e/backend_smoke/smoke_host.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <optional>
#include <unistd.h>

namespace zanto::test {
namespace {

class WindowStateTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_FAIL() << "no display";
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fw-window-state-XXXXXX").string();
    config_home = mkdtemp(pattern.data());
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
  }
  void TearDown() override {
    if (!config_home.empty())
      std::filesystem::remove_all(config_home);
  }

  fw::Context context() const {
    fw::Context context;
    context.config.identifier = "fw.smoke.window-state";
    context.config.product_name = "smoke";
    return context;
  }

  static fw::WindowSpec spec() {
    fw::WindowSpec spec;
    spec.label = "main";
    spec.url = "about:blank";
    spec.inner_size = {800, 600};
    return spec;
  }

  std::filesystem::path state_file() const {
    return config_home / "fw.smoke.window-state" / ".window-state.json";
  }

  std::filesystem::path config_home;
};

// Runs an application with the window-state plug-in until it exits. `on_event` sees the window
// events after the plug-in has; a guard ends a run that never gets there.
int run_app(fw::Context context,
            std::function<void(fw::AppHandle, const std::string&, fw::WindowEvent&)> on_event) {
  std::optional<fw::AppHandle> handle;
  auto app = fw::Builder(fw::gtk::create_platform())
                 .plugin(std::make_shared<fw::WindowStatePlugin>())
                 .on_window_event([&](const fw::WindowHandle& window, fw::WindowEvent& event) {
                   on_event(*handle, window.label(), event);
                 })
                 .setup([&](fw::AppHandle app) -> fw::Result<> {
                   g_timeout_add_seconds(
                       30,
                       [](gpointer data) -> gboolean {
                         static_cast<fw::AppHandle*>(data)->exit(3);
                         return G_SOURCE_REMOVE;
                       },
                       &*handle);
                   fw::WindowSpec spec;
                   spec.label = "main";
                   spec.url = "about:blank";
                   spec.inner_size = {800, 600};
                   return app.create_window(spec);
                 })
                 .build(std::move(context));
  if (!app)
    return -1;
  handle = app->handle();
  return app->run().value_or(-1);
}

TEST_F(WindowStateTest, GeometrySavedOnCloseIsRestoredOnCreation) {
  // First run: the user resizes and moves the window, then closes it.
  bool adjusted = false;
  const int first =
      run_app(context(), [&](fw::AppHandle app, const std::string& label, fw::WindowEvent& event) {
        const auto window = app.window(label);
        using Kind = fw::WindowEvent::Kind;
        if (event.kind == Kind::Destroyed)
          return app.exit(0);
        // The first event (focus, as the window is shown) is the user's cue.
        if (adjusted)
          return;
        adjusted = true;
        (void)window.set_inner_size({640, 480});
        (void)window.set_position({100, 120});
        // The X server may answer the two requests in one configure or, on a busy display, not
        // report the second one as an event of its own: look at the geometry until it is there.
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, 50,
            [](gpointer data) -> gboolean {
              const auto& window = *static_cast<const fw::WindowHandle*>(data);
              auto size = window.inner_size();
              auto position = window.outer_position();
              if (!(size && size->width == 640 && size->height == 480 && position &&
                    position->x == 100 && position->y == 120))
                return G_SOURCE_CONTINUE;
              close_toplevels();
              return G_SOURCE_REMOVE;
            },
            new fw::WindowHandle(window),
            [](gpointer data) { delete static_cast<fw::WindowHandle*>(data); });
      });
  ASSERT_EQ(first, 0);

  std::ifstream saved(state_file());
  ASSERT_TRUE(saved) << state_file();
  const auto json = fw::Json::parse(saved, nullptr, false);
  ASSERT_TRUE(json.contains("main")) << json.dump();
  EXPECT_EQ(json["main"]["width"], 640);
  EXPECT_EQ(json["main"]["height"], 480);
  EXPECT_EQ(json["main"]["x"], 100);
  EXPECT_EQ(json["main"]["y"], 120);
  EXPECT_EQ(json["main"]["maximized"], false);

  // Second run: a window with the same label comes back as it was left.
  std::optional<fw::LogicalSize> restored;
  const int second =
      run_app(context(), [&](fw::AppHandle app, const std::string& label, fw::WindowEvent& event) {
        if (event.kind != fw::WindowEvent::Kind::Resized)
          return;
        auto size = app.window(label).inner_size();
        if (size && size->width == 640) {
          restored = *size;
          app.exit(0);
        }
      });
  EXPECT_EQ(second, 0) << "the window never took its saved size";
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->height, 480);
}

} // namespace
} // namespace zanto::test
