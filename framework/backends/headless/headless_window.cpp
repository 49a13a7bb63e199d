/*
 * Keeps a headless window as plain WindowState: each backend call updates or reads that state,
 * while focus changes, scale lookup, URL failures, navigation and event recording go through the
 * owning platform.
 */
#include "framework/backends/headless/headless_window.h"

#include "framework/backends/headless/headless_platform.h"

namespace fw::headless {

HeadlessWindow::HeadlessWindow(HeadlessPlatform& platform, const WindowSpec& spec)
    : WindowBackend(spec.label, platform.local_page_origin()), platform_(platform) {
  state.exists = true;
  state.spec = spec;
  state.visible = spec.visibility == Visibility::Shown;
  // A window starts focused only when it is shown and its spec asks for focus.
  state.focused = state.visible && spec.focused;
  state.inner_size = spec.inner_size;
}

Result<> HeadlessWindow::show() {
  state.visible = true;
  return {};
}

Result<> HeadlessWindow::hide() {
  state.visible = false;
  // Hiding also drops focus, matching the rule applied at creation.
  state.focused = false;
  return {};
}

Result<> HeadlessWindow::set_focus() {
  // Clears focus on every window of the platform first, so after this call only this window is
  // focused.
  platform_.unfocus_all();
  state.focused = true;
  return {};
}

Result<> HeadlessWindow::unminimize() {
  state.minimized = false;
  return {};
}

Result<> HeadlessWindow::set_position(PhysicalPosition position) {
  state.position = position;
  return {};
}

Result<> HeadlessWindow::set_inner_size(LogicalSize size) {
  state.inner_size = size;
  return {};
}

Result<PhysicalSize> HeadlessWindow::outer_size() {
  // Uses the scale of the monitor containing the window's position, truncating; e.g. 800x600 at
  // 1.5 gives 1200x900.
  const double scale = platform_.scale_of(state.position);
  return PhysicalSize{static_cast<std::uint32_t>(state.inner_size.width * scale),
                      static_cast<std::uint32_t>(state.inner_size.height * scale)};
}

Result<double> HeadlessWindow::scale_factor() {
  return platform_.scale_of(state.position);
}

Result<> HeadlessWindow::set_maximized(bool maximized) {
  state.maximized = maximized;
  return {};
}

Result<> HeadlessWindow::set_theme(std::optional<Theme> theme) {
  state.theme = theme;
  return {};
}

Result<std::string> HeadlessWindow::current_url() {
  // Fails while the test marks this label's URL as unreadable; otherwise answers the last
  // committed URL.
  if (platform_.url_fails(label()))
    return fail("the webview did not report its URL");
  return state.url;
}

Result<> HeadlessWindow::eval(const std::string& script) {
  state.evaluated_scripts.push_back(script);
  return {};
}

void HeadlessWindow::deliver_event(std::uint64_t document_id, const Json& message) {
  // Messages for an earlier document are dropped, so a page replaced by navigation does not see
  // them.
  if (state.document_id == document_id)
    platform_.record_event(label(), message);
}

Result<> HeadlessWindow::navigate_impl(const std::string& url) {
  // The window's navigation handler may refuse; that refusal is not reported, and the call still
  // succeeds.
  platform_.page_navigation(label(), url);
  return {};
}

} // namespace fw::headless
