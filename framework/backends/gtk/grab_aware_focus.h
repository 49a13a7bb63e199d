#pragma once

#include "framework/backends/gtk/glib_ptr.h"
#include "framework/backends/gtk/main_loop.h"

#include <functional>
#include <gtk/gtk.h>
#include <memory>

namespace fw::gtk {

// Whether an X11 top-level window holds the keyboard focus, read from the X focus events
// themselves and leaving out the ones a keyboard grab causes.
//
// GTK counts an active keyboard grab as a focus loss: when a global shortcut's passive key grab
// (ours or another program's) activates, the focused window hears "focus out" just before the
// shortcut's own key press arrives, and a bar that hides itself on focus loss would be hidden
// and then shown again by the very shortcut meant to hide it. Focus that really moves while a
// grab is active, which GTK does not report at all, is reported here.
//
// Reports are posted to the main loop, never made from inside GDK's event filter, and dropped
// once this object is gone. Main thread only.
class GrabAwareFocus {
public:
  using Report = std::function<void(bool focused)>;
  GrabAwareFocus(GtkWidget* toplevel, std::shared_ptr<TaskQueue> queue, Report report);
  ~GrabAwareFocus();
  GrabAwareFocus(const GrabAwareFocus&) = delete;
  GrabAwareFocus& operator=(const GrabAwareFocus&) = delete;

private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer data);
  void attach();
  void detach();
  void update(bool window_focus, bool pointer_focus);

  GtkWidget* toplevel_;
  std::shared_ptr<TaskQueue> queue_;
  std::shared_ptr<Report> report_; // posted reports hold it weakly
  GdkWindow* attached_ = nullptr;  // owned by GTK; the filter is removed before it goes
  bool window_focus_ = false;      // the focus is in the window or one of its children
  bool pointer_focus_ = false;     // the focus is the pointer root and the pointer is inside
  bool reported_ = false;
  SignalConnection realize_;
  SignalConnection unrealize_;
};

} // namespace fw::gtk
