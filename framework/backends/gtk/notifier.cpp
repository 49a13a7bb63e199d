#include "framework/backends/gtk/notifier.h"

#include "framework/backends/gtk/bounded_wait.h"
#include "framework/backends/gtk/glib_ptr.h"

#include <libnotify/notify.h>
#include <mutex>
#include <thread>

namespace fw::gtk {
namespace {

// libnotify keeps process-wide state (its name, its D-Bus proxy); calls take turns.
std::mutex& libnotify_mutex() {
  static std::mutex mutex;
  return mutex;
}

Result<> show_now(const std::string& app_name, const std::string& title, const std::string& body) {
  std::scoped_lock lock(libnotify_mutex());
  if (!notify_is_initted()) {
    if (!notify_init(app_name.c_str()))
      return fail("Notifications are unavailable");
  } else {
    notify_set_app_name(app_name.c_str());
  }
  auto notification = adopt(notify_notification_new(title.c_str(), body.c_str(), nullptr));
  GErrorSlot error;
  if (!notify_notification_show(notification.get(), error.out()))
    return fail(std::string("Could not show the notification: ") + error.message());
  return {};
}

} // namespace

Result<> show_notification(const std::string& app_name, const std::string& title,
                           const std::string& body, std::chrono::milliseconds limit) {
  auto pending = std::make_shared<PendingResult>();
  std::thread([pending, app_name, title, body] {
    Result<> result = fail("Could not show the notification");
    try {
      result = show_now(app_name, title, body);
    } catch (...) {
    }
    pending->set(std::move(result));
  }).detach();
  return pending->wait_for(limit, "The notification service did not answer");
}

} // namespace fw::gtk
