#include "framework/backends/gtk/notification_settings.h"

#include "framework/backends/gtk/glib_ptr.h"

#include <algorithm>
#include <cstdlib>
#include <glib.h>
#include <ranges>

namespace fw::gtk {
namespace {

bool names_desktop(std::string_view current_desktop, std::string_view wanted) {
  for (auto part : std::views::split(current_desktop, ':')) {
    const std::string_view name(part.begin(), part.end());
    if (std::ranges::equal(name, wanted, [](char a, char b) {
          return g_ascii_tolower(a) == g_ascii_tolower(b);
        }))
      return true;
  }
  return false;
}

} // namespace

std::optional<std::vector<std::string>>
notification_settings_command(std::string_view current_desktop) {
  // Checked before GNOME: some distributions list "GNOME" among the names of their own desktops
  // that still use GNOME's settings, never KDE's.
  if (names_desktop(current_desktop, "KDE"))
    return std::vector<std::string>{"systemsettings", "kcm_notifications"};
  if (names_desktop(current_desktop, "GNOME") || names_desktop(current_desktop, "Unity"))
    return std::vector<std::string>{"gnome-control-center", "notifications"};
  return std::nullopt;
}

Result<> open_desktop_notification_settings() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  auto command = notification_settings_command(desktop ? desktop : "");
  if (!command)
    return fail(ErrorKind::Unsupported, "the desktop's notification settings are not known");
  GCharPtr program(g_find_program_in_path(command->front().c_str()));
  if (!program)
    return fail(ErrorKind::NotFound, command->front() + " is not installed");

  std::vector<gchar*> argv{program.get()};
  for (auto& argument : *command | std::views::drop(1))
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Without DO_NOT_REAP_CHILD GLib starts the program through an intermediate child that exits
  // at once, so nothing is left to reap and nothing waits for the settings window.
  GErrorSlot error;
  if (!g_spawn_async(nullptr, argv.data(), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, nullptr, error.out()))
    return fail(std::string("Could not start ") + command->front() + ": " + error.message());
  return {};
}

} // namespace fw::gtk
