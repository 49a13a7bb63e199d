#pragma once

#include "framework/backends/gtk/glib_ptr.h"

#include <functional>
#include <gio/gio.h>
#include <string>

namespace fw::gtk {

// Follows the session's org.kde.StatusNotifierWatcher and registers one item with it each time
// a watcher appears. `on_hosted` hears true once a watcher has accepted the item and false when
// there is none (at start, while it refuses, or when it goes away), so the caller can show a
// fallback meanwhile. Nothing here blocks: every call is asynchronous. Main thread only; the
// connection must outlive this object.
class StatusNotifierWatch {
public:
  // `service` is what the watcher is told: a bus name, or the item's object path.
  StatusNotifierWatch(GDBusConnection* connection, std::string service,
                      std::function<void(bool hosted)> on_hosted);
  ~StatusNotifierWatch();
  StatusNotifierWatch(const StatusNotifierWatch&) = delete;
  StatusNotifierWatch& operator=(const StatusNotifierWatch&) = delete;

private:
  void register_item();
  void stop();
  static gboolean on_retry(gpointer self);
  static void on_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self);
  static void on_vanished(GDBusConnection*, const gchar*, gpointer self);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer self);

  GDBusConnection* connection_;
  std::string service_;
  std::function<void(bool)> on_hosted_;
  std::string owner_;
  GObjectPtr<GCancellable> pending_;
  guint retry_ = 0;
  unsigned attempts_ = 0;
  guint watch_ = 0;
};

} // namespace fw::gtk
