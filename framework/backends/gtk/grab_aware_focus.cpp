#include "framework/backends/gtk/grab_aware_focus.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <optional>
#include <utility>

namespace fw::gtk {

GrabAwareFocus::GrabAwareFocus(GtkWidget* toplevel, std::shared_ptr<TaskQueue> queue,
                               Report report)
    : toplevel_(toplevel), queue_(std::move(queue)),
      report_(std::make_shared<Report>(std::move(report))) {
  connections_.push_back(connect_signal(
      toplevel_, "focus-in-event",
      +[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        static_cast<GrabAwareFocus*>(data)->gtk_focus_changed(true);
        return FALSE;
      },
      this));
  connections_.push_back(connect_signal(
      toplevel_, "focus-out-event",
      +[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        static_cast<GrabAwareFocus*>(data)->gtk_focus_changed(false);
        return FALSE;
      },
      this));
  if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(toplevel_)))
    return;
  connections_.push_back(connect_signal(
      toplevel_, "realize",
      +[](GtkWidget*, gpointer data) { static_cast<GrabAwareFocus*>(data)->attach(); }, this));
  connections_.push_back(connect_signal(
      toplevel_, "unrealize",
      +[](GtkWidget*, gpointer data) { static_cast<GrabAwareFocus*>(data)->detach(); }, this));
  if (gtk_widget_get_realized(toplevel_))
    attach();
}

GrabAwareFocus::~GrabAwareFocus() {
  detach();
}

void GrabAwareFocus::attach() {
  detach();
  attached_ = gtk_widget_get_window(toplevel_);
  if (attached_)
    gdk_window_add_filter(attached_, &GrabAwareFocus::filter, this);
}

void GrabAwareFocus::detach() {
  if (attached_)
    gdk_window_remove_filter(attached_, &GrabAwareFocus::filter, this);
  attached_ = nullptr;
}

namespace {

// One focus event of either protocol: GDK reads focus from XInput 2 where the server has it and
// from core events otherwise. Both number their modes and details alike; XInput 2 adds the
// passive grab of a key binding as modes of their own.
struct FocusChange {
  bool in = false;
  int mode = NotifyNormal;
  int detail = NotifyDetailNone;
};

int xinput_opcode(Display* display) {
  int opcode = -1;
  int first_event = 0;
  int first_error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &first_event, &first_error))
    return -1;
  return opcode;
}

std::optional<FocusChange> focus_change(const XEvent& xevent) {
  if (xevent.type == FocusIn || xevent.type == FocusOut)
    return FocusChange{xevent.type == FocusIn, xevent.xfocus.mode, xevent.xfocus.detail};
  if (xevent.type != GenericEvent)
    return std::nullopt;
  const XGenericEventCookie& cookie = xevent.xcookie;
  // GDK fetches the cookie's data before it runs the filters.
  static const int opcode = xinput_opcode(cookie.display);
  if (cookie.extension != opcode || !cookie.data ||
      (cookie.evtype != XI_FocusIn && cookie.evtype != XI_FocusOut))
    return std::nullopt;
  const auto* focus = static_cast<const XIFocusInEvent*>(cookie.data);
  return FocusChange{cookie.evtype == XI_FocusIn, focus->mode, focus->detail};
}

} // namespace

// Runs for each X event of the window before GDK turns it into the GTK signal.
GdkFilterReturn GrabAwareFocus::filter(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* self = static_cast<GrabAwareFocus*>(data);
  const auto change = focus_change(*static_cast<const XEvent*>(native));
  if (!change)
    return GDK_FILTER_CONTINUE;
  const int mode = change->mode;
  self->cause_ = mode == XINotifyGrab || mode == XINotifyPassiveGrab       ? Cause::GrabStarted
                 : mode == XINotifyUngrab || mode == XINotifyPassiveUngrab ? Cause::GrabEnded
                                                                           : Cause::Other;
  // The focus leaves the window (or one of its children) for another window during the grab.
  const bool moved_away = !change->in && mode == XINotifyWhileGrabbed &&
                          change->detail != NotifyInferior && change->detail != NotifyPointer;
  if (moved_away && self->held_through_grab_) {
    self->held_through_grab_ = false;
    self->queue_->post([report = std::weak_ptr<Report>(self->report_)] {
      if (auto alive = report.lock())
        (*alive)(false);
    });
  }
  return GDK_FILTER_CONTINUE;
}

void GrabAwareFocus::gtk_focus_changed(bool focused) {
  const Cause cause = std::exchange(cause_, Cause::Other);
  if (!focused && cause == Cause::GrabStarted) {
    held_through_grab_ = true;
    return;
  }
  const bool returned = focused && cause == Cause::GrabEnded && held_through_grab_;
  held_through_grab_ = false;
  if (!returned)
    (*report_)(focused);
}

} // namespace fw::gtk
