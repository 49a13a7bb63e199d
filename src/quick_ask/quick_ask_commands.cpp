/*
 * Implements Quick Ask's four commands. Each one checks its caller with a guard first and returns
 * the guard's error unchanged, then acts on the calling window or the outbox. Submit trims and
 * counts code points before touching anything, so a refused text leaves the bar shown and the
 * outbox unchanged. Only an accepted text hides the bar, fills the outbox and calls emit_command
 * with "ask-kefo".
 */
#include "src/quick_ask/quick_ask_commands.h"

#include "src/base/caller_guards.h"
#include "src/base/unicode_trim.h"
#include "src/main_window/helpers.h"
#include "src/quick_ask/placement.h"
#include "src/quick_ask/quick_ask_window.h"

#include <algorithm>

namespace zanto {

namespace {

// The text comes out of a JSON reader, so it is well-formed UTF-8: every byte that is not a
// continuation byte starts one code point.
std::size_t code_points(std::string_view text) {
  // Example: "é" is the bytes C3 A9; only C3 lacks the 10xxxxxx continuation pattern, so it counts
  // once.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

} // namespace

fw::Result<fw::Json> quick_ask_hide(const fw::CallingWindow& window, const fw::AppHandle& app) {
  if (auto allowed = ensure_quick_ask_caller(window); !allowed)
    return std::unexpected(allowed.error());
  hide_quick_ask(app);
  return fw::Json(nullptr);
}

fw::Result<fw::Json> quick_ask_take(const fw::CallingWindow& window, QuickAskOutbox& outbox) {
  // This uses the trusted-caller guard rather than the Quick Ask one, since take is the command
  // meant for the web application.
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  auto text = outbox.take();
  return text ? fw::Json(std::move(*text)) : fw::Json(nullptr);
}

fw::Result<fw::Json> quick_ask_resize(const fw::CallingWindow& window, const fw::AppHandle& app,
                                      double height) {
  if (auto allowed = ensure_quick_ask_caller(window); !allowed)
    return std::unexpected(allowed.error());
  const fw::LogicalSize size{kQuickAskWidth,
                             std::min(kQuickAskMaxHeight, std::max(kQuickAskMinHeight, height))};
  if (!app.window(window.label()).set_inner_size(size))
    return fw::fail("Could not resize");
  return fw::Json(nullptr);
}

fw::Result<fw::Json> quick_ask_submit(const fw::CallingWindow& window, const fw::AppHandle& app,
                                      QuickAskOutbox& outbox, const std::string& text) {
  if (auto allowed = ensure_quick_ask_caller(window); !allowed)
    return std::unexpected(allowed.error());
  const std::string_view trimmed = trim_unicode_white_space(text);
  // The check is made on the trimmed view, so a text of only white space is refused as empty.
  if (trimmed.empty())
    return fw::fail("Type something to ask Kefo");
  if (code_points(trimmed) > kQuickAskMaxCharacters)
    return fw::fail("That's too long for Quick Ask");
  (void)app.window(window.label()).hide();
  outbox.put(std::string(trimmed));
  emit_command(app, "ask-kefo");
  return fw::Json(nullptr);
}

} // namespace zanto
