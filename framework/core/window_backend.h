#pragma once

#include "framework/core/error.h"
#include "framework/core/geometry.h"
#include "framework/core/json.h"
#include "framework/core/local_origin.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fw {

// One window and its webview as a backend implements it. The platform finds it by label
// (Platform::window); the operations then need no lookup of their own. Main thread only.
//
// The non-virtual calls keep the rules every backend shares and then call the backend's hook;
// the virtual ones are the hooks. The state that only some backends can read or change (inner
// size, full-screen, decorations, theme) has defaults that answer the backend cannot.
class WindowBackend {
public:
  // `origin` is the platform's local_page_origin(), for the addresses `navigate` is given.
  WindowBackend(std::string label, LocalPageOrigin origin)
      : label_(std::move(label)), origin_(std::move(origin)) {}
  virtual ~WindowBackend() = default;
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  const std::string& label() const { return label_; }

  // `url` without a scheme names an embedded file on the local page origin.
  Result<> navigate(const std::string& url) { return navigate_impl(page_url(url, origin_)); }

  virtual Result<> show() = 0;
  virtual Result<> hide() = 0;
  virtual Result<> set_focus() = 0;
  virtual Result<> unminimize() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<> set_position(PhysicalPosition position) = 0;
  virtual Result<> set_inner_size(LogicalSize size) = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<double> scale_factor() = 0;
  virtual Result<bool> is_maximized() = 0;
  virtual Result<> set_maximized(bool maximized) = 0;
  virtual Result<> start_dragging() = 0;
  virtual Result<> set_background_color(std::uint32_t rgba) = 0;
  virtual Result<LogicalSize> inner_size() {
    return fail(ErrorKind::Unsupported, "inner size is not available for window " + label_);
  }
  virtual Result<bool> is_fullscreen() {
    return fail(ErrorKind::Unsupported, "fullscreen state is not available for window " + label_);
  }
  virtual Result<> set_fullscreen(bool fullscreen) {
    (void)fullscreen;
    return fail(ErrorKind::Unsupported, "fullscreen state is not available for window " + label_);
  }
  virtual Result<bool> is_decorated() {
    return fail(ErrorKind::Unsupported, "decorations are not available for window " + label_);
  }
  virtual Result<> set_decorations(bool decorations) {
    (void)decorations;
    return fail(ErrorKind::Unsupported, "decorations are not available for window " + label_);
  }
  // The colour scheme the window's pages prefer; none: follow the system.
  enum class Theme { Light, Dark };
  virtual Result<> set_theme(std::optional<Theme> theme) {
    (void)theme;
    return fail(ErrorKind::Unsupported, "the theme cannot be set for window " + label_);
  }
  // URL of the document the webview shows now.
  virtual Result<std::string> current_url() = 0;
  // Runs a script in the page without waiting for it.
  virtual Result<> eval(const std::string& script) = 0;
  // Hands an event message to the listeners of one document, if it is still the one shown.
  virtual void deliver_event(std::uint64_t document_id, const Json& message) = 0;

protected:
  // `url` is absolute.
  virtual Result<> navigate_impl(const std::string& url) = 0;

private:
  std::string label_;
  LocalPageOrigin origin_;
};

} // namespace fw
