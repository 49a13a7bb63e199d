#pragma once

#include "framework/backends/gtk/glib_ptr.h"
#include "framework/backends/gtk/main_loop.h"
#include "framework/core/json.h"
#include "framework/core/platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <webkit2/webkit2.h>

namespace fw::gtk {

// Source of document ids, unique across the windows of one platform.
class DocumentIds {
public:
  std::uint64_t next() { return ++last_; }

private:
  std::uint64_t last_ = 0;
};

// The native end of one webview's command bridge: injects the page API and the relay, tracks
// which document is shown, turns relayed requests into PageCalls and hands events to the shown
// document only.
//
// Thread contract: main thread only. The `settle` function of a PageCall may be called from any
// thread; it posts the answer to the main loop, and an answer for a view that has gone is
// dropped.
class PageBridge {
public:
  // Adds the bridge scripts and message handler to a content manager before its view exists.
  static void install(WebKitUserContentManager* manager);

  PageBridge(WebKitWebView* view, std::string label, PlatformHost& host,
             std::shared_ptr<TaskQueue> queue, DocumentIds& ids);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  std::uint64_t document_id() const;
  // URL of the shown document, following same-document navigations.
  const std::string& document_url() const;
  // Keeps the replies of the page calls still waiting for an answer alive while it is held. A
  // reply dropped while its page exists answers that page; the window holds them until its page
  // has gone, so a page that goes with its window (a quit, a restart) hears nothing more.
  std::shared_ptr<const void> hold_unanswered() const;
  // Hands an event message to the page if `document_id` is still the one shown.
  void deliver_event(std::uint64_t document_id, const Json& message);

  struct State;

private:
  std::shared_ptr<State> state_;
  SignalConnection message_;
  SignalConnection load_changed_;
  SignalConnection load_failed_;
  SignalConnection uri_changed_;
};

} // namespace fw::gtk
