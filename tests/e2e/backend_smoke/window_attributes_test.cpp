// The attributes of a floating bar as the X server and a window manager see them: a 32-bit
// visual, the state hints a window manager reads, no frame, and a fixed size that only the
// program changes.
#include "framework/core/platform.h"
#include "tests/e2e/backend_smoke/smoke_host.h"

#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace zanto::test {
namespace {

class WindowAttributesTest : public PlatformTest {};

// The X window id of the shown top-level window titled `title`, or "".
std::string window_id(const std::string& title) {
  std::string out =
      capture_output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
  return out.substr(0, out.find('\n'));
}

std::string xwininfo_value(const std::string& id, const std::string& key) {
  const std::string out = capture_output("xwininfo -id " + id + " 2>/dev/null");
  const std::regex line("\\n\\s*" + key + ":\\s*([^\\n]*)");
  std::smatch match;
  return std::regex_search(out, match, line) ? std::string(match[1]) : std::string();
}

TEST_F(WindowAttributesTest, FloatingBarIsTransparentAboveEverythingAndKeepsItsSize) {
  host->assets["/index.html"] =
      html_page("<!doctype html><html><head><script src=\"/paint.js\"></script></head>"
                "<body style=\"margin:0;background:transparent\"></body></html>",
                "default-src 'self'; style-src 'unsafe-inline'");
  host->assets["/paint.js"] = script_file(
      "addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() =>"
      " window.__FW_INTERNALS__.invoke('painted', {}))));");

  struct Seen {
    std::string depth, width, height, state, desktop, motif;
  };
  std::vector<Seen> seen;
  std::thread reader;
  // Found once: a search by name while the window manager handles a resize can miss it.
  std::string id;
  // Reads the window from outside the process, off the loop, once it has the height the test
  // set (or a few seconds have passed: the X server applies a resize in its own time).
  const auto read_window = [&](const std::string& height, std::function<void()> next) {
    reader = std::thread([&, height, next] {
      if (id.empty())
        id = window_id("Floating bar");
      Seen s;
      if (!id.empty()) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
          s.height = xwininfo_value(id, "Height");
        } while (s.height != height && std::chrono::steady_clock::now() < deadline);
        s.depth = xwininfo_value(id, "Depth");
        s.width = xwininfo_value(id, "Width");
        s.state = capture_output("xprop -id " + id + " _NET_WM_STATE 2>/dev/null");
        s.desktop = capture_output("xprop -id " + id + " _NET_WM_DESKTOP 2>/dev/null");
        s.motif = capture_output("xprop -id " + id + " _MOTIF_WM_HINTS 2>/dev/null");
      }
      seen.push_back(s);
      platform->post(next);
    });
  };
  const auto after = [&](std::function<void()> step) {
    return [&, step] {
      reader.join();
      step();
    };
  };
  host->commands["painted"] = [&](fw::PageCall& call) {
    call.settle(true, nullptr);
    read_window("64", after([&] {
      ASSERT_TRUE(platform->set_inner_size("bar", {640, 112}));
      read_window("112", after([&] {
        ASSERT_TRUE(platform->set_inner_size("bar", {640, 64}));
        read_window("64", after([&] { platform->quit(0); }));
      }));
    }));
  };

  fw::WindowSpec spec;
  spec.label = "bar";
  spec.url = "index.html";
  spec.title = "Floating bar";
  spec.inner_size = {640, 64};
  spec.decorations = false;
  spec.transparent = true;
  spec.always_on_top = true;
  spec.skip_taskbar = true;
  spec.resizable = false;
  spec.shadow = false;
  spec.visible_on_all_workspaces = true;
  const bool finished = host->run([&] { ASSERT_TRUE(platform->create_window(spec)); });
  if (reader.joinable())
    reader.join();
  ASSERT_TRUE(finished);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].depth, "32") << "a transparent window needs a visual with alpha";
  for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                            "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY"})
    EXPECT_NE(seen[0].state.find(state), std::string::npos) << seen[0].state;
  EXPECT_NE(seen[0].desktop.find("= 4294967295"), std::string::npos)
      << "on every workspace: " << seen[0].desktop;
  EXPECT_NE(seen[0].motif.find("0x2, 0x0, 0x0"), std::string::npos)
      << "decorations off: " << seen[0].motif;
  const std::vector<std::pair<std::string, std::string>> sizes = {
      {"640", "64"}, {"640", "112"}, {"640", "64"}};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(seen[i].width, sizes[i].first) << i;
    EXPECT_EQ(seen[i].height, sizes[i].second) << i;
  }
}

} // namespace
} // namespace zanto::test
