#include "framework/backends/gtk/page_bridge.h"

#include "framework/backends/gtk/bridge_message.h"
#include "framework/backends/gtk/bridge_scripts.h"
#include "framework/core/page_args.h"

#include <deque>
#include <map>
#include <optional>
#include <string_view>

namespace fw::gtk {
namespace {

// The isolated world holding the relay and the message handler; page scripts cannot see it.
constexpr const char* kBridgeWorld = "fw-bridge";
constexpr const char* kHandlerName = "fw";

std::string dump_json(const Json& value) {
  // Invalid UTF-8 in a string must not throw out of a GLib callback.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// {"ok":…,"value":…}: the relay splices the call id in front without parsing it.
std::string settled_envelope(bool ok, const Json& value) {
  std::string envelope = ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"value\":";
  envelope += dump_json(value);
  envelope += '}';
  return envelope;
}

struct PendingReply {
  WebKitScriptMessageReply* reply = nullptr;
  // WebKit needs the JS context alive to answer after the handler returned.
  GObjectPtr<JSCContext> context;

  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)),
        context(GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(c)))) {}
  PendingReply(PendingReply&& other) noexcept
      : reply(std::exchange(other.reply, nullptr)), context(std::move(other.context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  PendingReply& operator=(PendingReply&&) = delete;
  ~PendingReply() {
    if (reply)
      webkit_script_message_reply_unref(reply);
  }

  void answer(const std::string& envelope) {
    auto value = adopt(jsc_value_new_string(context.get(), envelope.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
  }
};

void answer_now(WebKitScriptMessageReply* reply, JSCValue* message, bool ok, const Json& value) {
  PendingReply pending(reply, jsc_value_get_context(message));
  pending.answer(settled_envelope(ok, value));
}

constexpr const char* kNotShown = "The calling document is no longer shown";
// Calls a document may make between its commit and the moment its token is known.
constexpr std::size_t kMaxHeldCalls = 1024;

struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// The UTF-8 bytes of a string value, embedded NULs included (a C string would end at the first
// one and drop what follows); none for any other value.
GBytesPtr string_bytes(JSCValue* value) {
  if (!value || !jsc_value_is_string(value))
    return nullptr;
  return GBytesPtr(jsc_value_to_string_as_bytes(value));
}

std::string_view view_of(GBytes* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return {data ? data : "", data ? size : 0};
}

} // namespace

struct PageBridge::State : std::enable_shared_from_this<State> {
  WebKitWebView* view = nullptr; // owned by the window, which owns this bridge
  std::string label;
  PlatformHost* host = nullptr;
  std::shared_ptr<TaskQueue> queue;
  DocumentIds* ids = nullptr;

  struct Document {
    std::uint64_t id = 0;
    std::string url;
    // Read from the relay's world of this very document; only calls carrying it are its own.
    std::string token;
  } shown;
  bool provisional = false;

  // Between a commit and the answer of the token read, calls wait here; when the token is known
  // the ones that carry it go ahead and the rest are refused.
  bool reading_token = false;
  struct HeldCall {
    std::string token;
    std::string command;
    Json args;
    PendingReply reply;
  };
  std::deque<HeldCall> held;

  std::uint64_t next_call = 0;
  std::map<std::uint64_t, PendingReply> pending;

  void committed() {
    provisional = false;
    shown.id = ids->next();
    const char* uri = webkit_web_view_get_uri(view);
    shown.url = uri ? uri : "";
    shown.token.clear();
    host->on_document_committed(label, shown.id, shown.url);
    read_token();
  }

  // Asks the relay world of the document now shown for its token. A document restored from the
  // back/forward cache commits again and keeps its token, so it can call again. The answer comes
  // back on the same connection as the commit reports, so an answer for a document that has
  // been replaced meanwhile arrives after that replacement's commit and is dropped.
  void read_token() {
    reading_token = true;
    static constexpr char kReadToken[] =
        "globalThis.__fwRelay ? globalThis.__fwRelay.token : ''";
    auto* request = new std::pair<std::weak_ptr<State>, std::uint64_t>(weak_from_this(), shown.id);
    webkit_web_view_evaluate_javascript(
        view, kReadToken, -1, kBridgeWorld, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::pair<std::weak_ptr<State>, std::uint64_t>> request(
              static_cast<std::pair<std::weak_ptr<State>, std::uint64_t>*>(data));
          GErrorSlot error;
          auto value = adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                        result, error.out()));
          auto state = request->first.lock();
          if (!state || state->shown.id != request->second)
            return;
          std::string token;
          if (value && jsc_value_is_string(value.get()))
            if (auto bytes = GBytesPtr(jsc_value_to_string_as_bytes(value.get())))
              token = std::string(view_of(bytes.get()));
          try {
            state->token_known(std::move(token));
          } catch (...) {
          }
        },
        request);
  }

  void token_known(std::string token) {
    reading_token = false;
    shown.token = std::move(token);
    auto waiting = std::exchange(held, {});
    for (auto& call : waiting) {
      if (!shown.token.empty() && call.token == shown.token)
        dispatch(std::move(call.command), std::move(call.args), std::move(call.reply));
      else
        call.reply.answer(settled_envelope(false, kNotShown));
    }
  }

  void invoke(JSCValue* message, WebKitScriptMessageReply* reply) {
    auto text = string_bytes(message);
    auto request = text ? read_bridge_invoke(view_of(text.get())) : std::nullopt;
    if (!request) {
      answer_now(reply, message, false, "malformed bridge message");
      return;
    }
    // Checked before the call waits or goes anywhere: nothing copies or walks arguments that are
    // too large or too deep.
    auto args = read_page_args(request->args, request->command);
    if (!args) {
      answer_now(reply, message, false, args.error().message);
      return;
    }
    PendingReply pending_reply(reply, jsc_value_get_context(message));
    if (reading_token) {
      if (held.size() >= kMaxHeldCalls) {
        pending_reply.answer(settled_envelope(false, kNotShown));
        return;
      }
      held.push_back(HeldCall{std::string(request->token), std::move(request->command),
                              std::move(*args), std::move(pending_reply)});
      return;
    }
    if (request->token.empty() || request->token != shown.token) {
      pending_reply.answer(settled_envelope(false, kNotShown));
      return;
    }
    std::string command = std::move(request->command);
    // The message text (the arguments' copy included) goes before the call runs.
    request.reset();
    text.reset();
    dispatch(std::move(command), std::move(*args), std::move(pending_reply));
  }

  void dispatch(std::string command, Json args, PendingReply reply) {
    const std::uint64_t call_id = ++next_call;
    pending.emplace(call_id, std::move(reply));

    PageCall call;
    call.window_label = label;
    call.document_id = shown.id;
    call.page_url = shown.url;
    call.command = std::move(command);
    call.args = std::move(args);
    call.settle = [weak = weak_from_this(), queue = queue, call_id](bool ok, Json result) {
      // On the main thread (a command answered in place) the reply goes out at once; from any
      // other thread it is posted, since WebKit objects belong to the main thread.
      if (g_main_context_is_owner(g_main_context_default())) {
        if (auto state = weak.lock())
          state->settle(call_id, ok, result);
        return;
      }
      queue->post([weak, call_id, ok, result = std::move(result)] {
        if (auto state = weak.lock())
          state->settle(call_id, ok, result);
      });
    };
    host->on_page_call(std::move(call));
  }

  void settle(std::uint64_t call_id, bool ok, const Json& result) {
    auto it = pending.find(call_id);
    if (it == pending.end())
      return;
    PendingReply reply = std::move(it->second);
    pending.erase(it);
    reply.answer(settled_envelope(ok, result));
  }
};

void PageBridge::install(WebKitUserContentManager* manager) {
  const std::string page_api(kBridgePageApiScript);
  const std::string relay(kBridgeRelayScript);
  auto* page_script =
      webkit_user_script_new(page_api.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  auto* relay_script = webkit_user_script_new_for_world(
      relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  // The relay goes first so the page API's first request finds it listening.
  webkit_user_content_manager_add_script(manager, relay_script);
  webkit_user_content_manager_add_script(manager, page_script);
  webkit_user_script_unref(relay_script);
  webkit_user_script_unref(page_script);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                         kBridgeWorld);
}

PageBridge::PageBridge(WebKitWebView* view, std::string label, PlatformHost& host,
                       std::shared_ptr<TaskQueue> queue, DocumentIds& ids)
    : state_(std::make_shared<State>()) {
  state_->view = view;
  state_->label = std::move(label);
  state_->host = &host;
  state_->queue = std::move(queue);
  state_->ids = &ids;

  auto* manager = webkit_web_view_get_user_content_manager(view);
  message_ = connect_signal(
      manager, "script-message-with-reply-received::fw",
      +[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
          gpointer data) -> gboolean {
        auto* state = static_cast<State*>(data);
        try {
          state->invoke(value, reply);
        } catch (...) {
          answer_now(reply, value, false, "bridge failure");
        }
        return TRUE;
      },
      state_.get());

  load_changed_ = connect_signal(
      view, "load-changed",
      +[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* state = static_cast<State*>(data);
        try {
          if (event == WEBKIT_LOAD_STARTED) {
            state->provisional = true;
          } else if (event == WEBKIT_LOAD_COMMITTED) {
            state->committed();
          } else if (event == WEBKIT_LOAD_FINISHED && !state->provisional) {
            // Catches history changes the page made while it was still loading.
            if (const char* uri = webkit_web_view_get_uri(state->view))
              state->shown.url = uri;
          }
        } catch (...) {
        }
      },
      state_.get());

  load_failed_ = connect_signal(
      view, "load-failed",
      +[](WebKitWebView*, WebKitLoadEvent event, gchar*, GError*, gpointer data) -> gboolean {
        if (event != WEBKIT_LOAD_COMMITTED)
          static_cast<State*>(data)->provisional = false;
        return FALSE;
      },
      state_.get());

  // Same-document navigations (history.pushState, fragments) change the URL without a commit;
  // while a load is in progress the URL belongs to the next document, so it is left alone.
  uri_changed_ = connect_signal(
      view, "notify::uri",
      +[](WebKitWebView* webview, GParamSpec*, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (state->shown.id == 0 || state->provisional || webkit_web_view_is_loading(webview))
          return;
        if (const char* uri = webkit_web_view_get_uri(webview))
          state->shown.url = uri;
      },
      state_.get());
}

PageBridge::~PageBridge() = default;

std::shared_ptr<const void> PageBridge::hold_unanswered() const {
  return state_;
}

std::uint64_t PageBridge::document_id() const {
  return state_->shown.id;
}

const std::string& PageBridge::document_url() const {
  return state_->shown.url;
}

void PageBridge::deliver_event(std::uint64_t document_id, const Json& message) {
  const auto& shown = state_->shown;
  if (document_id == 0 || document_id != shown.id || shown.token.empty())
    return;
  // The relay checks the token again in the page, in case a newer document committed since.
  const std::string script = "globalThis.__fwRelay&&globalThis.__fwRelay.deliver(" +
                             dump_json(Json(shown.token)) + "," +
                             dump_json(Json(dump_json(message))) + ");";
  webkit_web_view_evaluate_javascript(state_->view, script.c_str(),
                                      static_cast<gssize>(script.size()), kBridgeWorld, nullptr,
                                      nullptr, nullptr, nullptr);
}

} // namespace fw::gtk
