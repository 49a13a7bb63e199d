// What reaches the X server: a screenshot of the root window must show the page's colour where
// the window is, not an empty (white or black) window.
#include "framework/backends/gtk/gtk_backend.h"
#include "framework/core/platform.h"
#include "tests/e2e/backend_smoke/smoke_host.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace zanto::test {
namespace {

// The colour of one screen pixel as ImageMagick prints it, e.g. "srgb(0,160,0)".
std::string screen_pixel(const std::filesystem::path& file, int x, int y) {
  capture_output("import -window root png:" + file.string() + " 2>/dev/null");
  return capture_output("convert " + file.string() + " -format '%[pixel:p{" + std::to_string(x) + "," +
                 std::to_string(y) + "}]' info: 2>/dev/null");
}

TEST(GtkScreenshot, RootWindowShowsThePage) {
  auto platform = fw::gtk::create_platform();
  SmokeHost host(*platform);
  if (auto ready = platform->init(host); !ready)
    GTEST_FAIL() << "no display: " << ready.error().message;

  host.assets["/index.html"] =
      html_page("<!doctype html><html><head><script src=\"/paint.js\"></script></head>"
                "<body style=\"margin:0;background:rgb(0,160,0)\"></body></html>",
                "default-src 'self'; style-src 'unsafe-inline'");
  // Two animation frames after load: the page has been painted at least once.
  host.assets["/paint.js"] = script_file(
      "addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() =>"
      " window.__FW_INTERNALS__.invoke('painted', {}))));");

  const auto shot = std::filesystem::temp_directory_path() /
                    ("fw-smoke-shot-" + std::to_string(getpid()) + ".png");
  std::string pixel;
  std::thread capturer;
  host.commands["painted"] = [&](fw::PageCall& call) {
    call.settle(true, nullptr);
    const auto origin = platform->outer_position("main").value_or(fw::PhysicalPosition{});
    const int x = origin.x + 200;
    const int y = origin.y + 150;
    // The capture runs off the loop so the window keeps drawing meanwhile; a few tries cover a
    // frame that is still on its way to the server.
    capturer = std::thread([&, x, y] {
      for (int attempt = 0; attempt < 20; ++attempt) {
        pixel = screen_pixel(shot, x, y);
        if (pixel.find("(0,160,0)") != std::string::npos)
          break;
      }
      platform->post([&] { platform->quit(0); });
    });
  };

  fw::WindowSpec spec;
  spec.label = "main";
  spec.url = "index.html";
  spec.inner_size = {400, 300};
  const bool finished = host.run([&] { ASSERT_TRUE(platform->create_window(spec)); });
  if (capturer.joinable())
    capturer.join();
  ASSERT_TRUE(finished);
  std::filesystem::remove(shot);
  EXPECT_NE(pixel.find("(0,160,0)"), std::string::npos) << "pixel was " << pixel;
}

} // namespace
} // namespace zanto::test
