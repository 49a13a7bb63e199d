#pragma once

#include "framework/backends/gtk/glib_ptr.h"
#include "framework/backends/gtk/menu_view.h"
#include "framework/backends/gtk/page_bridge.h"
#include "framework/backends/gtk/web_context.h"
#include "framework/core/geometry.h"
#include "framework/core/window.h"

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
class WebWindow {
public:
  // `spec.url` is absolute (Platform::create_window made it so).
  WebWindow(const WindowSpec& spec, WebContext& context, PlatformHost& host,
            WindowObserver& observer, std::shared_ptr<TaskQueue> queue, DocumentIds& ids);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return spec_.label; }
  const WindowSpec& spec() const { return spec_; }
  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }
  WebKitWebView* view() const { return view_; }
  PageBridge& bridge() { return *bridge_; }

  // Draws `menu` as a menu bar above the view, replacing the current one (nullopt removes it).
  void set_menu(const std::optional<Menu>& menu, MenuActions actions);
  MenuView* menu() const { return menu_.get(); }

  void show();
  void hide();
  void focus();
  void unminimize();
  bool is_visible() const;
  bool is_minimized() const { return minimized_; }
  bool is_maximized() const;
  bool is_fullscreen() const { return fullscreen_; }
  void set_maximized(bool maximized);
  void set_fullscreen(bool fullscreen);
  void minimize();
  void start_dragging();
  void set_background_color(std::uint32_t rgba);

  double scale_factor() const;
  void set_position(PhysicalPosition position);
  void set_inner_size(LogicalSize size);
  LogicalSize inner_size() const;
  bool is_decorated() const;
  void set_decorations(bool decorations);
  PhysicalSize outer_size() const;
  PhysicalPosition outer_position() const;

  void navigate(const std::string& url);
  void eval(const std::string& script);

private:
  void apply_spec();
  void hold_size(LogicalSize size);
  void lay_out_while_hidden(LogicalSize size);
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
  bool fullscreen_ = false;
  GdkRectangle last_geometry_{};
  std::vector<SignalConnection> connections_;
  std::unique_ptr<GrabAwareFocus> focus_;
};

} // namespace fw::gtk
