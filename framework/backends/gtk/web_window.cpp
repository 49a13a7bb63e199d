/*
 * Implements one top-level GTK window around a WebKit view. The constructor builds settings, the
 * view, a vertical box in which set_menu can pack a menu bar above the view, and a PageBridge,
 * then applies the WindowSpec and connects signals. Signal handlers keep minimized_, fullscreen_
 * and last_geometry_ current and report focus, moves, resizes and close requests to the
 * WindowObserver. A window built hidden may defer its first load until it is shown, and hide
 * records the position in hidden_at_ so that showing puts it back. Geometry getters turn GTK's
 * logical pixels into physical ones by multiplying by the scale factor; set_position divides.
 */
#include "framework/backends/gtk/web_window.h"

#include "framework/backends/gtk/navigation_policy.h"
#include "framework/backends/gtk/grab_aware_focus.h"
#include "framework/backends/gtk/load_failure.h"
#include "framework/core/local_origin.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace fw::gtk {
namespace {

// Switches off the WebKit features that slow a page down while its window is hidden.
void disable_background_throttling(WebKitSettings* settings) {
  // Identifiers are compared as strings against every feature the running WebKit reports; a name
  // it does not know is simply never matched.
  static constexpr std::string_view kThrottlingFeatures[] = {
      "HiddenPageDOMTimerThrottling",
      "PageVisibilityBasedProcessSuppression",
  };
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(feature);
    for (auto wanted : kThrottlingFeatures)
      if (id && wanted == id)
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

GdkRGBA to_gdk_rgba(std::uint32_t rgba) {
  // Unpacks 0xRRGGBBAA with red in the high byte: 0xff000080 gives red 1.0, green 0, blue 0 and
  // alpha 128/255, about 0.502.
  return GdkRGBA{((rgba >> 24) & 0xff) / 255.0, ((rgba >> 16) & 0xff) / 255.0,
                 ((rgba >> 8) & 0xff) / 255.0, (rgba & 0xff) / 255.0};
}

} // namespace

WebWindow::WebWindow(const WindowSpec& spec, WebContext& context, PlatformHost& host,
                     WindowObserver& observer, std::shared_ptr<TaskQueue> queue, DocumentIds& ids)
    : WindowBackend(spec.label, custom_scheme_local_origin()), spec_(spec), host_(host),
      observer_(observer), queue_(queue), window_(retain(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      accelerators_(adopt(gtk_accel_group_new())) {
  // The group is attached once here; every menu bar that set_menu builds registers its shortcuts
  // in it.
  gtk_window_add_accel_group(window(), accelerators_.get());
  auto manager = adopt(webkit_user_content_manager_new());
  // The content manager is prepared before the view is created, since WebKit takes it only as a
  // construction property.
  PageBridge::install(manager.get());

  auto settings = adopt(webkit_settings_new());
  if (!spec_.user_agent.empty())
    webkit_settings_set_user_agent(settings.get(), spec_.user_agent.c_str());
  if (!spec_.background_throttling)
    disable_background_throttling(settings.get());

  // The view starts as a floating widget; packing it into the box gives the box its reference, so
  // view_ stays a plain pointer.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                       "user-content-manager", manager.get(), "settings",
                                       settings.get(), nullptr));
  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // Packed at the end so that a menu bar added later with pack_start sits above the view.
  gtk_box_pack_end(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_.get()), box_);

  bridge_ = std::make_unique<PageBridge>(view_, spec_.label, host_, std::move(queue), ids);
  apply_spec();
  connect_signals();
  connect_view_policy();

  // Only the box and its children are marked visible here; the toplevel stays hidden until show().
  gtk_widget_show_all(box_);
  if (spec_.visibility == Visibility::Hidden)
    lay_out_while_hidden(spec_.inner_size);
  // The load is deferred only when both conditions hold; a hidden window without
  // load_when_first_shown loads at once, into the size lay_out_while_hidden just gave it.
  load_pending_ = spec_.load_when_first_shown && spec_.visibility == Visibility::Hidden;
  if (!load_pending_)
    webkit_web_view_load_uri(view_, spec_.url.c_str());
  if (spec_.visibility == Visibility::Shown)
    (void)show();
}

// GTK allocates no size to a window that is not shown, so the page of a window built hidden would
// lay itself out in a viewport of no width: a page that measures its text at load (a bar fitting
// its field) would measure nonsense. Its content gets the window's inner size instead; showing
// the window allocates it again as usual.
void WebWindow::lay_out_while_hidden(LogicalSize size) {
  GtkRequisition minimum{};
  gtk_widget_get_preferred_size(box_, &minimum, nullptr);
  // Each side is the larger of the request and the rounded size: an inner size of 800.4 by 599.6
  // with a minimum of 0 by 30 allocates 800 by 600.
  GtkAllocation allocation{0, 0, std::max(minimum.width, static_cast<int>(std::lround(size.width))),
                           std::max(minimum.height, static_cast<int>(std::lround(size.height)))};
  gtk_widget_size_allocate(box_, &allocation);
}

WebWindow::~WebWindow() {
  // Focus reporting and signal handlers go first, so nothing reports to the observer while the
  // window is torn down.
  focus_.reset();
  connections_.clear();
  // The page's process ends first, so no script of the page runs on its way out: a reply dropped
  // unanswered would otherwise reject its call in a page that may report it (a restart's
  // update_install must never answer).
  webkit_web_view_terminate_web_process(view_);
  // Released after the page: a reply dropped while the page exists would answer it.
  const auto unanswered = bridge_->hold_unanswered();
  bridge_.reset();
  menu_.reset();
  // Destroying the toplevel destroys the box and view it contains; window_ still holds its own
  // reference until the member itself is destroyed.
  gtk_widget_destroy(window_.get());
}

void WebWindow::apply_spec() {
  GtkWindow* win = window();
  gtk_window_set_title(win, spec_.title.c_str());
  // The default size applies when the window is first shown; set_inner_size resizes it later.
  gtk_window_set_default_size(win, static_cast<int>(std::lround(spec_.inner_size.width)),
                              static_cast<int>(std::lround(spec_.inner_size.height)));
  if (spec_.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(std::lround(spec_.min_inner_size->width));
    hints.min_height = static_cast<int>(std::lround(spec_.min_inner_size->height));
    gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(win, spec_.decorations);
  if (!spec_.resizable)
    hold_size(spec_.inner_size);
  gtk_window_set_keep_above(win, spec_.always_on_top);
  gtk_window_set_skip_taskbar_hint(win, spec_.skip_taskbar);
  // One setting governs both the taskbar and the pager.
  gtk_window_set_skip_pager_hint(win, spec_.skip_taskbar);
  gtk_window_set_focus_on_map(win, spec_.focused);
  if (spec_.visible_on_all_workspaces)
    gtk_window_stick(win);
  if (spec_.transparent) {
    // An RGBA visual exists only where the screen offers one; app-paintable stops GTK painting the
    // window background, and the view's own background is then made fully transparent.
    GdkScreen* screen = gtk_widget_get_screen(window_.get());
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen))
      gtk_widget_set_visual(window_.get(), visual);
    gtk_widget_set_app_paintable(window_.get(), TRUE);
    (void)set_background_color(0x00000000);
  }
  // GTK 3 draws a shadow only around client-side decorations, which these windows never use, so
  // `shadow` needs nothing here.
}

void WebWindow::connect_signals() {
  GtkWidget* win = window_.get();
  connections_.push_back(connect_signal(
      win, "delete-event",
      +[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        auto* self = static_cast<WebWindow*>(data);
        // The observer may destroy this window; nothing of `self` is used after the call.
        WindowObserver& observer = self->observer_;
        const std::string label = self->spec_.label;
        observer.close_requested(label);
        // TRUE stops GTK's default handling, which would destroy the window; only the observer
        // decides whether it closes.
        return TRUE;
      },
      this));
  // Focus changes arrive through GrabAwareFocus rather than a focus signal connected here; each
  // report becomes a Focused or Unfocused event.
  focus_ = std::make_unique<GrabAwareFocus>(win, queue_, [this](bool focused) {
    observer_.window_event(spec_.label,
                           focused ? WindowEvent::Kind::Focused : WindowEvent::Kind::Unfocused);
  });
  connections_.push_back(connect_signal(
      win, "window-state-event",
      +[](GtkWidget*, GdkEventWindowState* event, gpointer data) -> gboolean {
        auto* self = static_cast<WebWindow*>(data);
        // new_window_state carries the whole state, so both flags are recomputed on every event
        // rather than toggled.
        self->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        self->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        return FALSE;
      },
      this));
  connections_.push_back(connect_signal(
      win, "configure-event",
      +[](GtkWidget*, GdkEventConfigure* event, gpointer data) -> gboolean {
        auto* self = static_cast<WebWindow*>(data);
        const GdkRectangle now{event->x, event->y, event->width, event->height};
        // last_geometry_ starts zeroed, so a first event at 100,50 sized 800 by 600 reports both
        // Moved and Resized.
        const GdkRectangle before = std::exchange(self->last_geometry_, now);
        if (now.x != before.x || now.y != before.y)
          self->observer_.window_event(self->spec_.label, WindowEvent::Kind::Moved);
        if (now.width != before.width || now.height != before.height)
          self->observer_.window_event(self->spec_.label, WindowEvent::Kind::Resized);
        return FALSE;
      },
      this));
}

void WebWindow::connect_view_policy() {
  // These handlers get &spec_, not this; the connections are dropped in the destructor before
  // spec_ goes.
  connections_.push_back(connect_signal(view_, "decide-policy", &decide_policy, &spec_));
  connections_.push_back(connect_signal(view_, "create", &refuse_new_view, &spec_));
  connections_.push_back(connect_signal(view_, "load-failed", &report_load_failure, &spec_));
}

void WebWindow::set_menu(const std::optional<Menu>& menu, MenuActions actions) {
  // Destroying the old view takes its bar out of the box and its accelerators out of the group.
  menu_.reset();
  if (!menu)
    return;
  menu_ = std::make_unique<MenuView>(*menu, MenuShape::MenuBar, std::move(actions),
                                     accelerators_.get());
  gtk_box_pack_start(GTK_BOX(box_), menu_->widget(), FALSE, FALSE, 0);
}

void WebWindow::load_if_pending() {
  // The flag is cleared as it is read, so spec_.url loads at most once, through show or set_focus.
  if (std::exchange(load_pending_, false))
    webkit_web_view_load_uri(view_, spec_.url.c_str());
}

void WebWindow::show_where_it_was() {
  load_if_pending();
  // A window that is already visible is not moved back to an old position.
  if (gtk_widget_get_visible(window_.get()))
    return;
  // hidden_at_ is consumed here, so the saved position is applied once.
  if (const auto at = std::exchange(hidden_at_, std::nullopt))
    gtk_window_move(window(), at->x, at->y);
  gtk_widget_show(window_.get());
}

Result<> WebWindow::show() {
  show_where_it_was();
  return {};
}

Result<> WebWindow::hide() {
  // A maximised or full-screen window goes back to that state, not to a position.
  if (gtk_widget_get_visible(window_.get()) && !gtk_window_is_maximized(window()) &&
      !fullscreen_) {
    GdkPoint at{};
    gtk_window_get_position(window(), &at.x, &at.y);
    hidden_at_ = at;
  }
  gtk_widget_hide(window_.get());
  return {};
}

Result<> WebWindow::set_focus() {
  show_where_it_was();
  // Presenting raises the window; focusing the view sends keyboard input to the page rather than
  // the menu bar.
  gtk_window_present(window());
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return {};
}

Result<> WebWindow::unminimize() {
  gtk_window_deiconify(window());
  return {};
}

Result<bool> WebWindow::is_visible() {
  return gtk_widget_get_visible(window_.get());
}

Result<bool> WebWindow::is_maximized() {
  return gtk_window_is_maximized(window());
}

Result<> WebWindow::set_maximized(bool maximized) {
  if (maximized)
    gtk_window_maximize(window());
  else
    gtk_window_unmaximize(window());
  return {};
}

Result<> WebWindow::set_fullscreen(bool fullscreen) {
  if (fullscreen)
    gtk_window_fullscreen(window());
  else
    gtk_window_unfullscreen(window());
  return {};
}

void WebWindow::minimize() {
  gtk_window_iconify(window());
}

Result<> WebWindow::start_dragging() {
  GdkDisplay* display = gtk_widget_get_display(window_.get());
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Starts a window-manager move with button 1 at the pointer's root position and the current
  // event's timestamp.
  gtk_window_begin_move_drag(window(), 1, x, y, gtk_get_current_event_time());
  return {};
}

Result<> WebWindow::set_background_color(std::uint32_t rgba) {
  const GdkRGBA color = to_gdk_rgba(rgba);
  webkit_web_view_set_background_color(view_, &color);
  return {};
}

Result<> WebWindow::set_theme(std::optional<Theme> theme) {
  // GTK has one preference for the whole program; WebKit passes it on as prefers-color-scheme.
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings)
    return fail("no GTK settings");
  // Dark sets the preference, Light clears it, and nullopt resets it to the default from GTK's
  // settings.
  if (theme)
    g_object_set(settings, "gtk-application-prefer-dark-theme",
                 *theme == Theme::Dark ? TRUE : FALSE, nullptr);
  else
    gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
  return {};
}

double WebWindow::scale() const {
  // GTK's integer scale factor, for example 2 on a doubled display.
  return gtk_widget_get_scale_factor(window_.get());
}

Result<double> WebWindow::scale_factor() {
  return scale();
}

// GTK sizes a window that is not resizable to what its content requests, and a web view requests
// no size of its own (GTK then picks 200 pixels). A fixed size is therefore kept as equal minimum
// and maximum hints, which is also what a window manager reads as "not resizable".
void WebWindow::hold_size(LogicalSize size) {
  GdkGeometry hints{};
  // std::lround rounds halves away from zero, so 640.5 becomes 641 on both hints.
  hints.min_width = hints.max_width = static_cast<int>(std::lround(size.width));
  hints.min_height = hints.max_height = static_cast<int>(std::lround(size.height));
  gtk_window_set_geometry_hints(window(), nullptr, &hints,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

Result<> WebWindow::set_position(PhysicalPosition position) {
  // An explicit position replaces the saved one, so the next show does not move the window back.
  hidden_at_.reset();
  const double factor = scale();
  // Physical pixels become GTK's logical ones: x 1000 at factor 2 is moved to 500.
  gtk_window_move(window(), static_cast<int>(std::lround(position.x / factor)),
                  static_cast<int>(std::lround(position.y / factor)));
  return {};
}

Result<> WebWindow::set_inner_size(LogicalSize size) {
  // The fixed-size hints are updated first, so the resize below is not clamped to the old size.
  if (!spec_.resizable)
    hold_size(size);
  // A hidden window gets no allocation from GTK, so its page is laid out at the new size now.
  if (!gtk_widget_get_visible(window_.get()))
    lay_out_while_hidden(size);
  gtk_window_resize(window(), static_cast<int>(std::lround(size.width)),
                    static_cast<int>(std::lround(size.height)));
  return {};
}

Result<LogicalSize> WebWindow::inner_size() {
  int width = 0;
  int height = 0;
  // GTK already reports logical pixels here, so no scale factor is applied.
  gtk_window_get_size(window(), &width, &height);
  return LogicalSize{static_cast<double>(width), static_cast<double>(height)};
}

Result<bool> WebWindow::is_decorated() {
  return gtk_window_get_decorated(window());
}

Result<> WebWindow::set_decorations(bool decorations) {
  gtk_window_set_decorated(window(), decorations);
  return {};
}

Result<PhysicalSize> WebWindow::outer_size() {
  const double factor = scale();
  int width = 0;
  int height = 0;
  // Frame extents, which include the window manager's frame, are read only while the window is
  // realized and visible; otherwise GTK's size without the frame is used.
  if (GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
      gdk_window && gtk_widget_get_visible(window_.get())) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    width = frame.width;
    height = frame.height;
  } else {
    gtk_window_get_size(window(), &width, &height);
  }
  // Logical to physical: an 800 by 600 frame at factor 2 reports 1600 by 1200.
  return PhysicalSize{static_cast<std::uint32_t>(std::lround(width * factor)),
                      static_cast<std::uint32_t>(std::lround(height * factor))};
}

Result<PhysicalPosition> WebWindow::outer_position() {
  const double factor = scale();
  int x = 0;
  int y = 0;
  if (GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
      gdk_window && gtk_widget_get_visible(window_.get())) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    x = frame.x;
    y = frame.y;
  } else if (hidden_at_) {
    x = hidden_at_->x;
    y = hidden_at_->y;
  } else {
    gtk_window_get_position(window(), &x, &y);
  }
  return PhysicalPosition{static_cast<std::int32_t>(std::lround(x * factor)),
                          static_cast<std::int32_t>(std::lround(y * factor))};
}

Result<std::string> WebWindow::current_url() {
  // While the first load is deferred, the URL that will load is reported.
  if (load_pending_)
    return spec_.url;
  // The bridge's document URL is preferred whenever it is non-empty; the view's URI is used
  // otherwise.
  if (!bridge_->document_url().empty())
    return bridge_->document_url();
  const char* uri = webkit_web_view_get_uri(view_);
  return std::string(uri ? uri : "");
}

Result<> WebWindow::navigate_impl(const std::string& url) {
  // Clearing the flag keeps a later first show from replacing this page with spec_.url.
  load_pending_ = false;
  webkit_web_view_load_uri(view_, url.c_str());
  return {};
}

Result<> WebWindow::eval(const std::string& script) {
  // No callback is given, so the script's result and any error are not seen; the length is passed
  // explicitly.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return {};
}

void WebWindow::deliver_event(std::uint64_t document_id, const Json& message) {
  bridge_->deliver_event(document_id, message);
}

} // namespace fw::gtk
