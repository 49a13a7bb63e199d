#include "src/base/caller_guards.h"

#include "src/base/web_app_origin.h"
#include "src/base/window_names.h"

namespace zanto {

namespace {

// The URL of the document that sent the call, never the one shown now: a call sent just before
// a navigation is judged by its sender.
fw::Result<fw::url::Url> caller_url(const fw::CallingWindow& window) {
  const auto& text = window.document_url();
  if (!text)
    return fw::fail("Window unavailable");
  auto parsed = fw::url::parse(*text);
  if (!parsed)
    return fw::fail("Window unavailable");
  return *parsed;
}

} // namespace

fw::Result<> ensure_trusted_caller(const fw::CallingWindow& window) {
  auto url = caller_url(window);
  if (!url)
    return std::unexpected(url.error());
  if (window.label() == kMainWindow && same_origin(*url, app_origin()))
    return {};
  return fw::fail("Native commands are available only to Zanto");
}

fw::Result<> ensure_quick_ask_caller(const fw::CallingWindow& window) {
  auto url = caller_url(window);
  if (!url)
    return std::unexpected(url.error());
  if (window.label() == kQuickAskWindow && is_app_local_url(*url, window.app().local_page_origin()))
    return {};
  return fw::fail("Not allowed");
}

} // namespace zanto
