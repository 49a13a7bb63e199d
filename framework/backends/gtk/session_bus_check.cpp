#include "framework/backends/gtk/session_bus_check.h"

#include "framework/backends/gtk/glib_ptr.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <gio/gio.h>
#include <memory>
#include <system_error>
#include <thread>

namespace fw::gtk {
namespace {

// ENOTDIR on every connect: no bus, without a time-out and without starting one.
constexpr const char* kNoBusAddress = "unix:path=/dev/null/no-session-bus";
// How long a cancelled check may take to let go before the environment changes under it.
constexpr std::chrono::milliseconds kCancelGrace{500};

bool session_bus_answers(GCancellable* cancellable) {
  GErrorSlot error;
  GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable, error.out()));
  if (!address)
    return false;
  // A private connection: the shared one stays for the toolkit to open.
  auto connection = adopt(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, error.out()));
  if (!connection)
    return false;
  g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
  return true;
}

} // namespace

SessionBus drop_session_bus_unless_it_answers(std::chrono::milliseconds limit) {
  std::shared_ptr<GCancellable> cancellable(g_cancellable_new(), GObjectUnref{});
  // The check owns what it touches, so a check that outlives the wait stays harmless.
  auto check = std::make_shared<std::promise<bool>>();
  auto answered = check->get_future();
  try {
    std::thread([check, cancellable] {
      check->set_value(session_bus_answers(cancellable.get()));
    }).detach();
  } catch (const std::system_error&) {
    return SessionBus::Answers; // no thread to check with: leave the bus to the toolkit
  }
  if (answered.wait_for(limit) == std::future_status::ready) {
    if (answered.get())
      return SessionBus::Answers;
  } else {
    g_cancellable_cancel(cancellable.get());
    (void)answered.wait_for(kCancelGrace);
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoBusAddress, 1);
  std::fprintf(stderr, "No session bus answered; running without one\n");
  return SessionBus::Dropped;
}

} // namespace fw::gtk
