#pragma once

#include "framework/backends/gtk/glib_ptr.h"
#include "framework/backends/gtk/main_loop.h"

#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <vector>

namespace fw::gtk {

// A top-level window's focus changes as GTK reports them, less the ones a keyboard grab causes.
//
// GTK counts an active keyboard grab as a focus loss: when a global shortcut's passive key grab
// (ours or another program's) activates, the focused window hears "focus out" just before the
// shortcut's own key press arrives, and a bar that hides itself on focus loss would be hidden and
// then shown again by the very shortcut meant to hide it. On X11 the focus events themselves say
// whether a grab caused them: such a loss, and the return that ends it, are not reported. Focus
// that really moves away while a grab is active, which GTK does not report at all, is reported
// then (posted to the main loop, and dropped once this object is gone).
//
// Main thread only.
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
  void gtk_focus_changed(bool focused);

  // What the latest X focus event of the window was, for the GTK signal it turns into.
  enum class Cause { Other, GrabStarted, GrabEnded };

  GtkWidget* toplevel_;
  std::shared_ptr<TaskQueue> queue_;
  std::shared_ptr<Report> report_; // posted reports hold it weakly
  GdkWindow* attached_ = nullptr;  // owned by GTK; the filter is removed before it goes
  Cause cause_ = Cause::Other;
  // GTK believes the focus gone, but only a grab took it: the window still holds the focus.
  bool held_through_grab_ = false;
  std::vector<SignalConnection> connections_;
};

} // namespace fw::gtk
