#pragma once

#include "framework/backends/gtk/glib_ptr.h"
#include "framework/backends/gtk/menu_view.h"
#include "framework/backends/gtk/page_bridge.h"
#include "framework/backends/gtk/web_context.h"
#include "framework/core/geometry.h"
#include "framework/core/window.h"
#include "framework/core/window_backend.h"

#include <cstdint>
#include <gtk/gtk.h>
#include <memory>
#include <optional>
#include <string>
#include <webkit2/webkit2.h>

namespace fw::gtk {

class GrabAwareFocus;

// What a window reports to the platform that owns it.
class WindowObserver {
public:
  virtual ~WindowObserver() = default;
  // The user (or the window manager) asked to close; the platform decides.
  virtual void close_requested(const std::string& label) = 0;
  virtual void window_event(const std::string& label, WindowEvent::Kind kind) = 0;
};

// One top-level GTK window holding one WebKit view (and, optionally, a menu bar above it).
// Geometry in and out of this class is in physical pixels unless the name says logical.
// Main thread only.
class WebWindow final : public WindowBackend {
public:
  // `spec.url` is absolute (Platform::create_window made it so).
  WebWindow(const WindowSpec& spec, WebContext& context, PlatformHost& host,
            WindowObserver& observer, std::shared_ptr<TaskQueue> queue, DocumentIds& ids);
  ~WebWindow() override;

  const WindowSpec& spec() const { return spec_; }
  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }
  WebKitWebView* view() const { return view_; }
  PageBridge& bridge() { return *bridge_; }

  // Draws `menu` as a menu bar above the view, replacing the current one (nullopt removes it).
  void set_menu(const std::optional<Menu>& menu, MenuActions actions);
  MenuView* menu() const { return menu_.get(); }

  Result<> show() override;
  Result<> hide() override;
  Result<> set_focus() override;
  Result<> unminimize() override;
  Result<bool> is_visible() override;
  Result<bool> is_minimized() override { return minimized_; }
  Result<bool> is_maximized() override;
  Result<bool> is_fullscreen() override { return fullscreen_; }
  Result<> set_maximized(bool maximized) override;
  Result<> set_fullscreen(bool fullscreen) override;
  void minimize();
  Result<> start_dragging() override;
  Result<> set_background_color(std::uint32_t rgba) override;
  Result<> set_theme(std::optional<Theme> theme) override;

  Result<double> scale_factor() override;
  Result<> set_position(PhysicalPosition position) override;
  Result<> set_inner_size(LogicalSize size) override;
  Result<LogicalSize> inner_size() override;
  Result<bool> is_decorated() override;
  Result<> set_decorations(bool decorations) override;
  Result<PhysicalSize> outer_size() override;
  Result<PhysicalPosition> outer_position() override;

  Result<std::string> current_url() override;
  Result<> eval(const std::string& script) override;
  void deliver_event(std::uint64_t document_id, const Json& message) override;

protected:
  Result<> navigate_impl(const std::string& url) override;

private:
  double scale() const;
  void apply_spec();
  void hold_size(LogicalSize size);
  void lay_out_while_hidden(LogicalSize size);
  void load_if_pending();
  // Loads a pending page and maps the window where it was when last hidden.
  void show_where_it_was();
  void connect_signals();
  void connect_view_policy();

  WindowSpec spec_;
  PlatformHost& host_;
  WindowObserver& observer_;
  std::shared_ptr<TaskQueue> queue_;
  GObjectPtr<GtkWidget> window_;
  GtkWidget* box_ = nullptr; // owned by the window
  GObjectPtr<GtkAccelGroup> accelerators_;
  std::unique_ptr<MenuView> menu_; // its bar is packed into the box
  WebKitWebView* view_ = nullptr;  // owned by the box
  std::unique_ptr<PageBridge> bridge_;
  bool minimized_ = false;
  // Built hidden with load_when_first_shown: spec_.url is not loaded yet.
  bool load_pending_ = false;
  bool fullscreen_ = false;
  GdkRectangle last_geometry_{};
  // The position (GTK's, in logical pixels) the window had when it was hidden. GTK forgets where
  // a hidden window was, so a window manager would place it anew (usually centred) when it is
  // shown again; an explicit set_position replaces it.
  std::optional<GdkPoint> hidden_at_;
  std::vector<SignalConnection> connections_;
  std::unique_ptr<GrabAwareFocus> focus_;
};

} // namespace fw::gtk
