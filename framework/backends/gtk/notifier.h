#pragma once

#include "framework/core/platform.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace fw::gtk {

// How long a notification may wait for the session bus and the notification service.
inline constexpr std::chrono::milliseconds kNotificationLimit = std::chrono::seconds(4);
// Notifications waiting for the service at once; more are refused at once, so a frozen service
// and a page that keeps notifying cannot pile up work.
inline constexpr std::size_t kMaxWaitingNotifications = 64;

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), asked for asynchronously: nothing here
// waits for the bus or the service. Each notification first asks the service for its
// capabilities, so a service that reads markup in the body (capability "body-markup") gets the
// body escaped and shows exactly the text it was given; then it is sent with the program's icon
// name and its "desktop-entry" hint.
//
// Thread contract: main thread only, with the GLib main loop running; `done` is called on the
// main thread, exactly once: with success once the service has accepted the notification, or
// with an error when there is no bus or service, it refuses, or `limit` passes first. Destroying
// the notifier settles what is still waiting with an error.
class Notifier {
public:
  explicit Notifier(std::chrono::milliseconds limit = kNotificationLimit) : limit_(limit) {}
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  void show(NotificationSpec notification, NotifyDone done);

  // One notification on its way (defined in notifier.cpp).
  struct Waiting;

private:
  std::chrono::milliseconds limit_;
  std::vector<std::weak_ptr<Waiting>> waiting_;
};

} // namespace fw::gtk
