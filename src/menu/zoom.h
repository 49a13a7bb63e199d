#pragma once

#include "framework/core/app.h"

#include <string>

namespace zanto {

// The page keeps its own zoom in its body style; this script adds `step` to it (1 when unset)
// and keeps the result between 0.5 and 2.
std::string step_zoom_script(double step);

// Runs the zoom step in the page that `main` shows now, without waiting; errors are dropped.
void step_zoom(const fw::WindowHandle& main, double step);

} // namespace zanto
