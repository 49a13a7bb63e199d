#pragma once

#include "framework/backends/gtk/gtk_backend.h"
#include "framework/core/platform.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zanto::test {

// A PlatformHost for driving a real backend without the framework core: it serves pages from a
// map, answers commands with per-test handlers and records everything the backend reports.
// Main thread only, like the host interface itself.
class SmokeHost : public fw::PlatformHost {
public:
  using CommandHandler = std::function<void(fw::PageCall& call)>;

  struct Commit {
    std::string label;
    std::uint64_t document_id;
    std::string url;
  };

  explicit SmokeHost(fw::Platform& platform) : platform_(platform) {}

  // Pages and scripts served under the local origin, keyed by path ("/index.html").
  std::map<std::string, fw::AssetResponse> assets;
  // Command name -> handler. "report" is built in: it stores its args and ends the loop.
  std::map<std::string, CommandHandler> commands;

  std::vector<fw::PageCall> calls; // as received, without their settle functions
  std::vector<Commit> commits;
  std::vector<std::pair<std::string, fw::WindowEvent::Kind>> window_events;
  std::vector<std::string> menu_events;
  std::vector<std::pair<std::string, std::string>> tray_menu_events;
  std::vector<std::pair<std::string, fw::TrayEventKind>> tray_events;
  std::optional<fw::Json> report;

  // Runs the platform's loop until something quits it or `limit` passes (then answers false).
  bool run(std::function<void()> on_ready, std::chrono::seconds limit = std::chrono::seconds(30));
  std::uint64_t last_document(const std::string& label) const;

  void on_page_call(fw::PageCall call) override;
  void on_document_committed(const std::string& label, std::uint64_t document_id,
                             const std::string& url) override;
  void on_window_event(const std::string& label, fw::WindowEvent& event) override;
  void on_menu_event(const std::string& id) override;
  void on_tray_menu_event(const std::string& tray_id, const std::string& item_id) override;
  void on_tray_event(const std::string& tray_id, fw::TrayEventKind kind) override;
  fw::AssetResponse serve_asset(const std::string& path) override;

  // Called after a menu or tray menu event is recorded.
  std::function<void(const std::string&)> menu_event_hook;
  std::function<void(const std::string&, const std::string&)> tray_menu_event_hook;
  std::function<void(const std::string&, fw::TrayEventKind)> tray_event_hook;
  // Called for window events before they are recorded (e.g. to prevent a close).
  std::function<void(const std::string&, fw::WindowEvent&)> window_event_hook;

private:
  fw::Platform& platform_;
};

// An HTML page with its Content-Security-Policy header, as the framework serves them.
fw::AssetResponse html_page(std::string body, std::string policy);
fw::AssetResponse script_file(std::string body);

// Runs a shell command and gives its standard output (empty when it cannot be started).
std::string capture_output(const std::string& command);

// Sends every shown top-level window the close request a window manager sends for its close
// button. Main thread only.
void close_toplevels();

// A fresh GTK platform with a SmokeHost; the test is skipped where no display can be opened.
class PlatformTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform = fw::gtk::create_platform();
    host = std::make_unique<SmokeHost>(*platform);
    auto ready = platform->init(*host);
    if (!ready)
      GTEST_FAIL() << "no display: " << ready.error().message;
  }

  std::unique_ptr<fw::Platform> platform;
  std::unique_ptr<SmokeHost> host;
};

} // namespace zanto::test
