// The GTK backend's windows, custom scheme and command bridge, driven by a real page under X.
#include "framework/core/platform.h"
#include "tests/e2e/backend_smoke/smoke_host.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <thread>

namespace zanto::test {
namespace {

// Only same-origin script files may run under this policy, so any inline script is refused; inline
// styles are allowed.
constexpr const char* kPolicy = "default-src 'self'; script-src 'self'; style-src 'unsafe-inline'";

// Each test fills host->assets and host->commands, opens the page, then reads host->report (the
// value the page passed to its 'report' command) along with host->commits and host->calls.
class BridgeTest : public PlatformTest {
protected:
  // Opens window "main" on /index.html and runs the loop until the page reports.
  void run_main_window(fw::WindowSpec spec = {}) {
    // These three always override what the caller's spec held; callers supply only hooks and the
    // other fields.
    spec.label = "main";
    spec.url = "index.html";
    spec.title = "smoke";
    // An ASSERT inside the lambda ends only that lambda. The outer ASSERT fails the test when
    // host->run answers false.
    ASSERT_TRUE(host->run([&] { ASSERT_TRUE(platform->create_window(spec)); }))
        << "the page never reported";
  }

  // /index.html loads /test.js as its only script. `body` goes into the body element, and `policy`
  // is handed to html_page, with kPolicy as the default.
  void serve_page(const std::string& script, const std::string& body = {},
                  const std::string& policy = kPolicy) {
    host->assets["/index.html"] = html_page(
        "<!doctype html><html><head><meta charset=\"utf-8\"><script src=\"/test.js\"></script>"
        "</head><body>" +
            body + "</body></html>",
        policy);
    host->assets["/test.js"] = script_file(script);
  }
};

TEST_F(BridgeTest, InvokeSettlesWithValuesAndPlainStringRejections) {
  serve_page(R"js(
    (async () => {
      const bridge = window.__FW_INTERNALS__;
      const out = {};
      out.echo = await bridge.invoke('echo', { value: 42, text: 'h\u00e9llo', list: [1, null] });
      try { await bridge.invoke('refuse'); out.refused = 'resolved'; } catch (e) { out.refused = e; }
      out.fromWorker = await bridge.invoke('from_worker', {});
      try { await bridge.invoke('unknown_command'); } catch (e) { out.unknown = e; }
      out.frozen = Object.isFrozen(bridge);
      await bridge.invoke('report', out);
    })();
  )js");
  // Echo settles with the arguments unchanged, so the report shows whether numbers, null and a
  // non-ASCII string survive the trip to the host and back.
  host->commands["echo"] = [](fw::PageCall& call) { call.settle(true, call.args); };
  // A failed settle with a plain string rejects the page's promise with that same string, not an
  // Error object; the report compares it directly with "Not allowed".
  host->commands["refuse"] = [](fw::PageCall& call) { call.settle(false, "Not allowed"); };
  // Settling from another thread must post the answer to the loop.
  host->commands["from_worker"] = [](fw::PageCall& call) {
    // The settle callable is copied into a detached thread, so it must stay usable after the
    // handler has returned and when called off the loop.
    std::thread([settle = call.settle] { settle(true, "worker"); }).detach();
  };

  run_main_window();

  ASSERT_TRUE(host->report);
  const fw::Json& report = *host->report;
  EXPECT_EQ(report["echo"], fw::Json::parse(R"({"value":42,"text":"héllo","list":[1,null]})"));
  EXPECT_EQ(report["refused"], "Not allowed");
  EXPECT_EQ(report["fromWorker"], "worker");
  // No handler is registered for unknown_command, so this rejection text comes from the host
  // itself.
  EXPECT_EQ(report["unknown"], "Command unknown_command not found");
  EXPECT_EQ(report["frozen"], true);

  // One page load gives one commit. Every call, report included, must carry that commit's document
  // id, the window label and the page's URL.
  ASSERT_EQ(host->commits.size(), 1u);
  EXPECT_EQ(host->commits[0].url, "app://localhost/index.html");
  for (const auto& call : host->calls) {
    EXPECT_EQ(call.window_label, "main");
    EXPECT_EQ(call.document_id, host->commits[0].document_id);
    EXPECT_EQ(call.page_url, "app://localhost/index.html");
  }
}

// The frame tries three routes: calling the parent's bridge, dispatching a request event on the
// parent's document, and dispatching one on its own document. It then reports through postMessage,
// which the parent forwards to 'report'.
TEST_F(BridgeTest, SandboxedCrossOriginFrameCannotReachTheBridge) {
  // A sandboxed frame has an opaque origin: cross-origin to the page even on the same URL host.
  serve_page(R"js(
    window.addEventListener('message', (event) => {
      window.__FW_INTERNALS__.invoke('report', event.data);
    });
  )js",
             R"(<iframe sandbox="allow-scripts" src="/frame.html"></iframe>)");
  // A sandboxed document's 'self' matches nothing in WebKit, so its policy names the scheme.
  host->assets["/frame.html"] =
      html_page("<!doctype html><html><head><script src=\"/frame.js\"></script></head></html>",
                "default-src 'none'; script-src app://localhost");
  // request() builds an event shaped like a bridge request (id, command, args as a JSON string).
  // Nothing but the frame's origin stands between it and a command named 'stolen'.
  host->assets["/frame.js"] = script_file(R"js(
    const out = {};
    const request = () => new CustomEvent('__fw:request', {
      detail: JSON.stringify({ id: 1, cmd: 'stolen', args: '{}' }) });
    try { parent.__FW_INTERNALS__.invoke('stolen', {}); out.viaParent = 'called'; }
    catch (e) { out.viaParent = 'blocked'; }
    try { parent.document.dispatchEvent(request()); out.viaParentDocument = 'dispatched'; }
    catch (e) { out.viaParentDocument = 'blocked'; }
    document.dispatchEvent(request());
    out.ownBridge = typeof window.__FW_INTERNALS__;
    out.messageHandler = typeof (window.webkit && window.webkit.messageHandlers &&
                                 window.webkit.messageHandlers.fw);
    parent.postMessage(out, '*');
  )js");

  run_main_window();

  ASSERT_TRUE(host->report);
  // "blocked" means the cross-origin access threw. "undefined" shows that the frame received
  // neither the bridge object nor WebKit's message handler.
  EXPECT_EQ(*host->report, fw::Json::parse(R"({"viaParent":"blocked",
      "viaParentDocument":"blocked","ownBridge":"undefined","messageHandler":"undefined"})"));
  // Even the request dispatched on the frame's own document must never turn into a command call.
  for (const auto& call : host->calls)
    EXPECT_NE(call.command, "stolen");
}

// The policy names one sha256 hash, and the test expects it to match the second inline script's
// text exactly. Editing either script's text, even its whitespace, changes which of them runs.
TEST_F(BridgeTest, ContentSecurityPolicyBlocksUnhashedInlineScriptAndAdmitsHashedOne) {
  serve_page(R"js(
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
    // The violation event is queued as a task of its own; wait for it and for the parse.
    const violated = new Promise((resolve) =>
      document.addEventListener('securitypolicyviolation', resolve, { once: true }));
    const parsed = new Promise((resolve) => document.addEventListener('DOMContentLoaded', resolve));
    Promise.all([violated, parsed]).then(() => {
      window.__FW_INTERNALS__.invoke('report', {
        inlineRan: window.inlineRan === true,
        hashedRan: window.hashedRan === true,
        violations,
      });
    });
  )js",
             "<script>window.inlineRan = true;</script><script>window.hashedRan = true;</script>",
             "default-src 'self'; script-src 'self' "
             "'sha256-qT8WreDvdpci8XQgMlsyWRbcVXFeMqwMM3Oh0wro/r4='");

  run_main_window();

  ASSERT_TRUE(host->report);
  EXPECT_EQ((*host->report)["inlineRan"], false);
  EXPECT_EQ((*host->report)["hashedRan"], true);
  // Exactly one violation: the unhashed inline script. The hashed script and /test.js raise none.
  ASSERT_EQ((*host->report)["violations"].size(), 1u);
  EXPECT_TRUE((*host->report)["violations"][0].get<std::string>().starts_with("script-src"));
}

TEST_F(BridgeTest, EventsReachTheListeningDocumentOnly) {
  serve_page(R"js(
    (async () => {
      const bridge = window.__FW_INTERNALS__;
      const received = [];
      let unlisten;
      unlisten = await bridge.listen('ping', async (event) => {
        received.push(event);
        await unlisten();
        await bridge.invoke('report', { received });
      });
      await bridge.invoke('send_events', {});
    })();
  )js");
  fw::Json unlisten_args;
  std::int64_t callback_id = -1;
  // The host answers listen with the event id 7 and keeps the page's handler id. That lets
  // send_events address the page's own handler.
  host->commands["plugin:event|listen"] = [&](fw::PageCall& call) {
    callback_id = call.args.value("handler", std::int64_t{-1});
    call.settle(true, 7);
  };
  host->commands["plugin:event|unlisten"] = [&](fw::PageCall& call) {
    unlisten_args = call.args;
    call.settle(true, nullptr);
  };
  host->commands["send_events"] = [&](fw::PageCall& call) {
    auto message = [&](const char* payload) {
      // The "id" of 7 matches the answer to listen; "handler" names the callback that the page
      // registered.
      return fw::Json{{"event", "ping"}, {"id", 7}, {"handler", callback_id}, {"payload", payload}};
    };
    // One for a document that is not shown (dropped), then one for the page.
    platform->deliver_event("main", call.document_id + 1000, message("stale"));
    platform->deliver_event("main", call.document_id, message("fresh"));
    call.settle(true, nullptr);
  };

  run_main_window();

  ASSERT_TRUE(host->report);
  // Only "fresh" arrives, and the page sees no "handler" field.
  EXPECT_EQ((*host->report)["received"],
            fw::Json::parse(R"([{"event":"ping","id":7,"payload":"fresh"}])"));
  // The handler's own unlisten call sends the event name and the id from listen's answer, 7.
  EXPECT_EQ(unlisten_args, fw::Json::parse(R"({"event":"ping","eventId":7})"));
}

TEST_F(BridgeTest, NavigationHooksRefuseLoadsAndNeverOpenWindows) {
  // The steps chain through the hooks. The page invokes 'first' and then goes to /forbidden.html.
  // on_navigation refuses that and runs step('refused'), which opens a popup. on_new_window runs
  // step('popup'), which clicks a _blank link. on_new_window then runs step('blank'), which loads
  // /second.html, whose script reports.
  serve_page(R"js(
    window.step = (name) => {
      if (name === 'refused') window.open('/popup.html');
      if (name === 'popup') {
        const link = document.createElement('a');
        link.href = '/blank-target.html';
        link.target = '_blank';
        document.body.appendChild(link);
        link.click();
      }
      if (name === 'blank') location.href = '/second.html';
    };
    document.addEventListener('DOMContentLoaded', async () => {
      await window.__FW_INTERNALS__.invoke('first', {});
      location.href = '/forbidden.html';
    });
  )js");
  host->assets["/second.html"] = html_page(
      "<!doctype html><html><head><script src=\"/second.js\"></script></head></html>", kPolicy);
  host->assets["/second.js"] =
      script_file("window.__FW_INTERNALS__.invoke('report', { url: location.href, "
                  "history: history.length });");

  std::vector<std::string> navigations;
  std::vector<std::string> new_windows;
  fw::WindowSpec spec;
  spec.on_navigation = [&](const std::string& url) {
    navigations.push_back(url);
    if (url.ends_with("/forbidden.html")) {
      // The eval is posted rather than run inside the hook, so the page script runs only after the
      // hook has returned its refusal.
      platform->post([&] { (void)platform->eval("main", "window.step('refused')"); });
      return false;
    }
    return true;
  };
  spec.on_new_window = [&](const std::string& url) {
    new_windows.push_back(url);
    // Any URL other than the popup's counts as the _blank link, which starts the last step.
    const char* step = url.ends_with("/popup.html") ? "popup" : "blank";
    platform->post(
        [&, step] { (void)platform->eval("main", std::string("window.step('") + step + "')"); });
  };
  host->commands["first"] = [](fw::PageCall& call) { call.settle(true, nullptr); };

  run_main_window(spec);

  ASSERT_TRUE(host->report);
  EXPECT_EQ((*host->report)["url"], "app://localhost/second.html");
  EXPECT_EQ(new_windows, (std::vector<std::string>{"app://localhost/popup.html",
                                                   "app://localhost/blank-target.html"}));
  // Neither the popup nor the _blank link created a window; "main" is the only one.
  EXPECT_EQ(platform->window_labels(), std::vector<std::string>{"main"});
  // Two commits, for index.html and second.html; the refused forbidden.html produced none.
  ASSERT_EQ(host->commits.size(), 2u);
  EXPECT_EQ(host->commits[1].url, "app://localhost/second.html");
  EXPECT_NE(host->commits[0].document_id, host->commits[1].document_id);
  // The last call, the report, carries the second document's id, so each call is tagged with the
  // document that was live when it was made.
  EXPECT_EQ(host->calls.back().document_id, host->commits[1].document_id);
  EXPECT_EQ(host->calls.back().page_url, "app://localhost/second.html");
  // The hook did see forbidden.html even though it refused it.
  EXPECT_NE(std::find(navigations.begin(), navigations.end(), "app://localhost/forbidden.html"),
            navigations.end());
  auto current = platform->current_url("main");
  ASSERT_TRUE(current);
  EXPECT_EQ(*current, "app://localhost/second.html");
}

TEST_F(BridgeTest, UserAgentIsFixedForPageAndRequests) {
  serve_page("window.__FW_INTERNALS__.invoke('report', { ua: navigator.userAgent });");
  fw::WindowSpec spec;
  // The value only has to come back unchanged through navigator.userAgent.
  spec.user_agent = "SmokeAgent/1.0";
  run_main_window(spec);
  ASSERT_TRUE(host->report);
  EXPECT_EQ((*host->report)["ua"], "SmokeAgent/1.0");
}

TEST_F(BridgeTest, CloseRequestCanBePreventedAndOtherwiseDestroysTheWindow) {
  serve_page("window.__FW_INTERNALS__.invoke('loaded', {});");
  int close_requests = 0;
  bool kept_after_prevented_close = false;
  // The first close request is prevented. On a later turn of the loop, the test checks that the
  // window still exists and closes it again. That second request is not prevented, the window is
  // destroyed, and Destroyed ends the loop.
  host->window_event_hook = [&](const std::string&, fw::WindowEvent& event) {
    // `++close_requests == 1` is true for the first request only, so the second request takes the
    // default path.
    if (event.kind == fw::WindowEvent::Kind::CloseRequested && ++close_requests == 1) {
      event.prevent_close();
      // Posted, so the check runs after the event handler has returned with the close prevented,
      // not inside it.
      platform->post([&] {
        kept_after_prevented_close = platform->has_window("main");
        close_toplevels();
      });
    }
    if (event.kind == fw::WindowEvent::Kind::Destroyed)
      platform->quit(0);
  };
  host->commands["loaded"] = [&](fw::PageCall& call) {
    call.settle(true, nullptr);
    // gtk_window_close sends the same delete event as a window manager's close button.
    close_toplevels();
  };
  fw::WindowSpec spec;
  spec.label = "main";
  spec.url = "index.html";
  // No page report ends this loop; the quit on Destroyed does.
  ASSERT_TRUE(host->run([&] { ASSERT_TRUE(platform->create_window(spec)); }));

  EXPECT_TRUE(kept_after_prevented_close);
  EXPECT_FALSE(platform->has_window("main"));
  using Kind = fw::WindowEvent::Kind;
  std::vector<Kind> closing;
  for (const auto& [label, kind] : host->window_events)
    if (kind == Kind::CloseRequested || kind == Kind::Destroyed)
      closing.push_back(kind);
  // Expected order: two CloseRequested events, the first one prevented, then one Destroyed; the
  // loop above drops every other event kind.
  EXPECT_EQ(closing,
            (std::vector<Kind>{Kind::CloseRequested, Kind::CloseRequested, Kind::Destroyed}));
}

TEST_F(BridgeTest, HiddenWindowsReportVisibilityAndGeometry) {
  serve_page("window.__FW_INTERNALS__.invoke('loaded', {});");
  std::optional<bool> visible_before;
  std::optional<bool> visible_after;
  std::optional<fw::PhysicalSize> size;
  host->commands["loaded"] = [&](fw::PageCall& call) {
    call.settle(true, nullptr);
    // Each value_or default is the opposite of the expected answer, so a failed query fails the
    // check instead of passing it.
    visible_before = platform->is_visible("main").value_or(true);
    (void)platform->show("main");
    visible_after = platform->is_visible("main").value_or(false);
    // The test expects the outer size read right after show to equal the 640x480 inner_size.
    size = platform->outer_size("main").value_or(fw::PhysicalSize{});
    // Quitting from the command handler ends the loop; no report is awaited.
    platform->quit(0);
  };
  fw::WindowSpec spec;
  spec.label = "main";
  spec.url = "index.html";
  spec.inner_size = {640, 480};
  spec.visibility = fw::Visibility::Hidden;
  ASSERT_TRUE(host->run([&] { ASSERT_TRUE(platform->create_window(spec)); }));
  EXPECT_EQ(visible_before, false);
  EXPECT_EQ(visible_after, true);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 640u);
  EXPECT_EQ(size->height, 480u);
  // Asking about a label that has no window gives no value.
  EXPECT_FALSE(platform->is_visible("nope"));
  // The same spec, with label "main", is created a second time while the first window still
  // exists.
  EXPECT_FALSE(platform->create_window(spec).has_value()) << "duplicate labels are refused";
}

} // namespace
} // namespace zanto::test
