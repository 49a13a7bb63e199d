#include "framework/backends/gtk/status_notifier_watch.h"

namespace fw::gtk {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
// A watcher that does not answer within this is treated as absent.
constexpr int kRegisterTimeoutMs = 5000;
// A watcher may own its name a moment before its object answers; a refused registration is
// tried again this many times, each pause longer than the last.
constexpr unsigned kRegisterRetries = 8;
constexpr guint kRetryStepMs = 250;

} // namespace

StatusNotifierWatch::StatusNotifierWatch(GDBusConnection* connection, std::string service,
                                         std::function<void(bool hosted)> on_hosted)
    : connection_(connection), service_(std::move(service)), on_hosted_(std::move(on_hosted)) {
  watch_ = g_bus_watch_name_on_connection(connection_, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                          on_appeared, on_vanished, this, nullptr);
}

StatusNotifierWatch::~StatusNotifierWatch() {
  stop();
  g_bus_unwatch_name(watch_);
}

void StatusNotifierWatch::stop() {
  if (pending_)
    g_cancellable_cancel(pending_.get());
  pending_.reset();
  if (retry_)
    g_source_remove(retry_);
  retry_ = 0;
}

void StatusNotifierWatch::on_appeared(GDBusConnection*, const gchar*, const gchar* owner,
                                      gpointer data) {
  auto* self = static_cast<StatusNotifierWatch*>(data);
  self->owner_ = owner;
  self->attempts_ = 0;
  self->register_item();
}

void StatusNotifierWatch::register_item() {
  stop();
  pending_ = adopt(g_cancellable_new());
  // Addressed to the owner that appeared, so a watcher replaced meanwhile gets its own call.
  g_dbus_connection_call(connection_, owner_.c_str(), "/StatusNotifierWatcher", kWatcher,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", service_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kRegisterTimeoutMs,
                         pending_.get(), on_registered, this);
}

gboolean StatusNotifierWatch::on_retry(gpointer data) {
  auto* self = static_cast<StatusNotifierWatch*>(data);
  self->retry_ = 0;
  self->register_item();
  return G_SOURCE_REMOVE;
}

void StatusNotifierWatch::on_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<StatusNotifierWatch*>(data);
  self->stop();
  self->owner_.clear();
  self->on_hosted_(false);
}

void StatusNotifierWatch::on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  GErrorSlot error;
  GVariant* reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
  if (reply)
    g_variant_unref(reply);
  // A cancelled call's owner may be gone: `data` is not touched then.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return;
  auto* self = static_cast<StatusNotifierWatch*>(data);
  self->pending_.reset();
  if (!reply && self->attempts_ < kRegisterRetries) {
    ++self->attempts_;
    self->retry_ = g_timeout_add(kRetryStepMs * self->attempts_, on_retry, self);
  }
  self->on_hosted_(reply != nullptr);
}

} // namespace fw::gtk
