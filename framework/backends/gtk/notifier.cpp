/*
 * Delivers each notification through a chain of asynchronous steps: fetch the session bus, ask the
 * service for its capabilities, then call Notify, while a timeout races the whole chain. Every
 * step gets a heap-held shared_ptr to the same Waiting through hold() and takes it back with
 * release(), so the memory stays valid however the steps end. settle() lets only the first outcome
 * through, cancelling outstanding calls and removing the timer, so later steps return without
 * effect. The Notifier keeps only weak pointers, which it uses to bound how many notifications
 * wait at once and to settle the rest on destruction.
 */
#include "framework/backends/gtk/notifier.h"

#include "framework/backends/gtk/glib_ptr.h"

#include <algorithm>
#include <gio/gio.h>
#include <string_view>
#include <utility>

namespace fw::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

bool reads_body_markup(GVariant* capabilities) {
  GVariantIter* names = nullptr;
  g_variant_get(capabilities, "(as)", &names);
  bool markup = false;
  const gchar* name = nullptr;
  // Every name is read even after a match, and the strings are borrowed (&s), valid until the
  // reply is freed.
  while (g_variant_iter_next(names, "&s", &name))
    markup = markup || std::string_view(name) == "body-markup";
  g_variant_iter_free(names);
  return markup;
}

} // namespace

// One notification on its way. Every asynchronous step holds a reference (a heap-held
// shared_ptr handed to GLib as user data), so the steps that GLib reports after a time-out or a
// cancellation find live memory and see that the notification is already settled.
struct Notifier::Waiting {
  NotificationSpec spec;
  NotifyDone done;
  GObjectPtr<GCancellable> cancellable = adopt(g_cancellable_new());
  GObjectPtr<GDBusConnection> connection;
  // Id of the timeout source; 0 when none is installed.
  guint deadline = 0;

  bool settled() const { return !done; }
  void settle(Result<> outcome) {
    if (settled())
      return;
    if (deadline != 0)
      g_source_remove(std::exchange(deadline, 0));
    // Cancelling makes a pending bus call end with an error; its callback then calls settle again,
    // which returns at once.
    g_cancellable_cancel(cancellable.get());
    // done is emptied before it runs, so a settle reached from inside done finds the notification
    // already settled.
    std::exchange(done, nullptr)(std::move(outcome));
  }
};

namespace {

using Hold = std::shared_ptr<Notifier::Waiting>;

gpointer hold(const Hold& waiting) {
  // Each hold must be matched by one release, or for the timer by its destroy notify; otherwise
  // the Waiting is never freed.
  return new Hold(waiting);
}
Hold release(gpointer data) {
  std::unique_ptr<Hold> held(static_cast<Hold*>(data));
  return std::move(*held);
}

Result<> service_failure(const GErrorSlot& error) {
  return fail(std::string("The notification service did not take the notification: ") +
              error.message());
}

void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
  const Hold waiting = release(data);
  GErrorSlot error;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
  if (reply)
    g_variant_unref(reply);
  waiting->settle(reply ? Result<>{} : service_failure(error));
}

void send(const Hold& waiting, bool escape_body) {
  const NotificationSpec& spec = waiting->spec;
  // Example: for a service that reads markup, the body "a<b" is sent as "a&lt;b", so it shows as
  // typed.
  GCharPtr escaped(escape_body ? g_markup_escape_text(spec.body.c_str(), -1) : nullptr);
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!spec.desktop_entry.empty())
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(spec.desktop_entry.c_str()));
  const gchar* no_actions[] = {nullptr};
  GVariant* arguments = g_variant_new(
      "(susss^as@a{sv}i)", spec.app_name.c_str(), 0u, spec.icon_name.c_str(), spec.title.c_str(),
      escaped ? escaped.get() : spec.body.c_str(), no_actions, g_variant_builder_end(&hints),
      -1 /* the service's own display time */);
  g_dbus_connection_call(waiting->connection.get(), kService, kPath, kInterface, "Notify",
                         arguments, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         waiting->cancellable.get(), on_notified, hold(waiting));
}

void on_capabilities(GObject* source, GAsyncResult* result, gpointer data) {
  const Hold waiting = release(data);
  GErrorSlot error;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
  if (!reply) {
    waiting->settle(service_failure(error));
    return;
  }
  const bool markup = reads_body_markup(reply);
  g_variant_unref(reply);
  if (!waiting->settled())
    send(waiting, markup);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  const Hold waiting = release(data);
  GErrorSlot error;
  auto connection = adopt(g_bus_get_finish(result, error.out()));
  if (!connection) {
    waiting->settle(fail(std::string("No session bus: ") + error.message()));
    return;
  }
  // The timer or the destructor settled while the bus was awaited; the new connection is dropped.
  if (waiting->settled())
    return;
  waiting->connection = std::move(connection);
  g_dbus_connection_call(waiting->connection.get(), kService, kPath, kInterface,
                         "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, waiting->cancellable.get(), on_capabilities,
                         hold(waiting));
}

gboolean on_deadline(gpointer data) {
  // Borrowed, not released: the timer source owns this Hold, and its destroy notify frees it.
  auto& waiting = *static_cast<Hold*>(data);
  // Cleared first so settle does not remove the source that is running now.
  waiting->deadline = 0; // this source ends by returning G_SOURCE_REMOVE
  waiting->settle(fail("The notification service did not answer in time"));
  return G_SOURCE_REMOVE;
}

} // namespace

Notifier::~Notifier() {
  for (auto& weak : waiting_)
    if (auto waiting = weak.lock())
      waiting->settle(fail("The notification service did not answer before the program ended"));
}

void Notifier::show(NotificationSpec notification, NotifyDone done) {
  std::erase_if(waiting_, [](const std::weak_ptr<Waiting>& weak) {
    const auto waiting = weak.lock();
    return !waiting || waiting->settled();
  });
  // Example: with 64 still in flight, the 65th call gets its error at once and starts no bus
  // request.
  if (waiting_.size() >= kMaxWaitingNotifications) {
    done(fail("Too many notifications are waiting for the notification service"));
    return;
  }
  auto waiting = std::make_shared<Waiting>();
  waiting->spec = std::move(notification);
  waiting->done = std::move(done);
  // Set before the bus request, so the limit covers every step of the chain.
  waiting->deadline = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(limit_.count()), on_deadline, hold(waiting),
      +[](gpointer data) { delete static_cast<Hold*>(data); });
  g_bus_get(G_BUS_TYPE_SESSION, waiting->cancellable.get(), on_bus, hold(waiting));
  waiting_.push_back(waiting);
}

} // namespace fw::gtk
