/*
 * Implements the test host that the backend calls back into. run drives the platform loop under a
 * watchdog. The on_* callbacks append each report to the public vectors and pass it to any hook
 * the test set. serve_asset answers from the assets map, and on_page_call sends commands to
 * per-test handlers. Free helpers build asset responses, run shell commands and close GTK
 * top-level windows.
 */
#include "tests/e2e/backend_smoke/smoke_host.h"

#include <array>
#include <condition_variable>
#include <cstdio>
#include <gtk/gtk.h>
#include <mutex>
#include <thread>

namespace zanto::test {

bool SmokeHost::run(std::function<void()> on_ready, std::chrono::seconds limit) {
  // A watchdog, not a sleep: it only acts when the test would otherwise hang.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool timed_out = false;
  // The watchdog sets timed_out only inside a task posted to the loop, so the flag is written on
  // the loop thread and read here only after run and join.
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // wait_for with a predicate re-checks done after spurious wakeups and returns false only when
    // `limit` passed with done still false.
    if (!finished.wait_for(lock, limit, [&] { return done; }))
      platform_.post([&] {
        timed_out = true;
        platform_.quit(2);
      });
  });
  platform_.run(std::move(on_ready));
  {
    // done is set under the lock so the watchdog's predicate cannot miss it and post a quit after
    // the loop has already ended.
    std::scoped_lock lock(mutex);
    done = true;
  }
  finished.notify_all();
  // Joining before returning keeps the watchdog from touching mutex, done and timed_out, which
  // live in this frame.
  watchdog.join();
  return !timed_out;
}

// Scans newest first, so a window that committed several documents answers with its latest id; 0
// when the label never committed.
std::uint64_t SmokeHost::last_document(const std::string& label) const {
  for (auto it = commits.rbegin(); it != commits.rend(); ++it)
    if (it->label == label)
      return it->document_id;
  return 0;
}

void SmokeHost::on_page_call(fw::PageCall call) {
  // The stored copy has no settle function, so `calls` only records what arrived; the original
  // keeps settle to answer the page.
  fw::PageCall recorded = call;
  recorded.settle = nullptr;
  calls.push_back(std::move(recorded));
  // "report" is checked before the commands map, so a handler registered under that name never
  // runs.
  if (call.command == "report") {
    report = call.args;
    call.settle(true, nullptr);
    platform_.quit(0);
    return;
  }
  auto it = commands.find(call.command);
  if (it == commands.end()) {
    // A test that forgot to register "painted" makes the page see "Command painted not found".
    call.settle(false, "Command " + call.command + " not found");
    return;
  }
  it->second(call);
}

void SmokeHost::on_document_committed(const std::string& label, std::uint64_t document_id,
                                      const std::string& url) {
  commits.push_back(Commit{label, document_id, url});
}

void SmokeHost::on_window_event(const std::string& label, fw::WindowEvent& event) {
  // The hook runs before recording and may change the event; only the label and kind are kept.
  if (window_event_hook)
    window_event_hook(label, event);
  window_events.emplace_back(label, event.kind);
}

void SmokeHost::on_menu_event(const std::string& id) {
  menu_events.push_back(id);
  if (menu_event_hook)
    menu_event_hook(id);
}

void SmokeHost::on_tray_menu_event(const std::string& tray_id, const std::string& item_id) {
  tray_menu_events.emplace_back(tray_id, item_id);
  if (tray_menu_event_hook)
    tray_menu_event_hook(tray_id, item_id);
}

void SmokeHost::on_tray_event(const std::string& tray_id, fw::TrayEventKind kind) {
  tray_events.emplace_back(tray_id, kind);
  if (tray_event_hook)
    tray_event_hook(tray_id, kind);
}

fw::AssetResponse SmokeHost::serve_asset(const std::string& path) {
  // "/" is served as "/index.html"; any path missing from the map gets a 404.
  auto it = assets.find(path == "/" ? "/index.html" : path);
  if (it == assets.end())
    return fw::AssetResponse{404, "text/plain", {}, "not found"};
  return it->second;
}

std::string capture_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  std::array<char, 256> buffer{};
  // fgets stops at 255 bytes or a newline, so long lines arrive in several chunks, each appended;
  // the command's exit status is not looked at.
  while (fgets(buffer.data(), buffer.size(), pipe))
    out += buffer.data();
  pclose(pipe);
  return out;
}

fw::AssetResponse html_page(std::string body, std::string policy) {
  return fw::AssetResponse{
      200, "text/html", {{"Content-Security-Policy", std::move(policy)}}, std::move(body)};
}

fw::AssetResponse script_file(std::string body) {
  return fw::AssetResponse{200, "text/javascript", {}, std::move(body)};
}

void close_toplevels() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it; it = it->next)
    if (gtk_widget_get_visible(GTK_WIDGET(it->data)))
      gtk_window_close(GTK_WINDOW(it->data));
  // Frees only the list; the windows in it are not owned by it.
  g_list_free(windows);
}

} // namespace zanto::test
