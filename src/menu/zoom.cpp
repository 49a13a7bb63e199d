#include "src/menu/zoom.h"

#include <charconv>

namespace zanto {

namespace {

// The shortest text that reads back as the same double: "0.1", "-0.1".
std::string shortest_decimal(double value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc{} ? std::string(buffer, end) : std::string("0");
}

} // namespace

std::string step_zoom_script(double step) {
  return "document.body.style.zoom = String(Math.min(2, Math.max(0.5, "
         "parseFloat(document.body.style.zoom || '1') + (" +
         shortest_decimal(step) + "))))";
}

void step_zoom(const fw::WindowHandle& main, double step) {
  (void)main.eval(step_zoom_script(step));
}

} // namespace zanto
