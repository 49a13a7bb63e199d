/*
 * Reads monitors and the pointer from GDK's default display. It converts GDK's coordinates to
 * physical pixels by multiplying by each monitor's integer scale factor. With no display, both
 * give nothing.
 */
#include "framework/backends/gtk/display_queries.h"

#include <cmath>
#include <gtk/gtk.h>

namespace fw::gtk {

std::vector<Monitor> list_monitors() {
  std::vector<Monitor> monitors;
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    Monitor out;
    const char* model = gdk_monitor_get_model(monitor);
    // Monitors without a model name are named by index, e.g. "monitor-1".
    out.name = model && *model ? model : "monitor-" + std::to_string(i);
    // A 1920x1080 area at scale 2 becomes 3840x2160, and its origin is doubled the same way.
    out.position = PhysicalPosition{area.x * scale, area.y * scale};
    out.size = PhysicalSize{static_cast<std::uint32_t>(area.width * scale),
                            static_cast<std::uint32_t>(area.height * scale)};
    out.scale_factor = scale;
    monitors.push_back(std::move(out));
  }
  return monitors;
}

std::optional<PhysicalPosition> pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return std::nullopt;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer)
    return std::nullopt;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The position is scaled by the monitor under the pointer, or by 1 when none is found: x = 100
  // on a scale-2 monitor gives 200.
  int scale = 1;
  if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y))
    scale = gdk_monitor_get_scale_factor(monitor);
  return PhysicalPosition{x * scale, y * scale};
}

} // namespace fw::gtk
