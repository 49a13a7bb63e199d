#include "framework/backends/gtk/grab_aware_focus.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace fw::gtk {

GrabAwareFocus::GrabAwareFocus(GtkWidget* toplevel, std::shared_ptr<TaskQueue> queue,
                               Report report)
    : toplevel_(toplevel), queue_(std::move(queue)),
      report_(std::make_shared<Report>(std::move(report))) {
  realize_ = connect_signal(
      toplevel_, "realize",
      +[](GtkWidget*, gpointer data) { static_cast<GrabAwareFocus*>(data)->attach(); }, this);
  unrealize_ = connect_signal(
      toplevel_, "unrealize",
      +[](GtkWidget*, gpointer data) { static_cast<GrabAwareFocus*>(data)->detach(); }, this);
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

// The same reading of focus events as GDK's own, except that the modes NotifyGrab and
// NotifyUngrab (a grab starting or ending) change nothing and NotifyWhileGrabbed counts.
GdkFilterReturn GrabAwareFocus::filter(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* self = static_cast<GrabAwareFocus*>(data);
  const auto* xevent = static_cast<const XEvent*>(native);
  if (xevent->type != FocusIn && xevent->type != FocusOut)
    return GDK_FILTER_CONTINUE;
  const XFocusChangeEvent& focus = xevent->xfocus;
  if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab)
    return GDK_FILTER_CONTINUE;
  const bool in = xevent->type == FocusIn;
  switch (focus.detail) {
  case NotifyAncestor:
  case NotifyVirtual:
  case NotifyNonlinear:
  case NotifyNonlinearVirtual:
    self->update(in, in ? false : self->pointer_focus_);
    break;
  case NotifyPointer:
    self->update(self->window_focus_, in);
    break;
  default:
    break;
  }
  return GDK_FILTER_CONTINUE;
}

void GrabAwareFocus::update(bool window_focus, bool pointer_focus) {
  window_focus_ = window_focus;
  pointer_focus_ = pointer_focus;
  const bool focused = window_focus_ || pointer_focus_;
  if (focused == reported_)
    return;
  reported_ = focused;
  queue_->post([report = std::weak_ptr<Report>(report_), focused] {
    if (auto alive = report.lock())
      (*alive)(focused);
  });
}

} // namespace fw::gtk
