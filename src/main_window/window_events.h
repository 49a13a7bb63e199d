#pragma once

// The program's handler of window events (registered with the builder by `run`).
//
// Thread contract: called by the framework on the main thread, once per event.

#include "framework/core/app.h"

namespace zanto {

// A close request of window "main" hides it instead while keepInBackground holds (or cannot be
// read), and otherwise lets it close and ends the program with 0; window "quick-ask" hides when
// it loses the focus. Every other event is left alone.
void on_window_event(const fw::WindowHandle& window, fw::WindowEvent& event);

} // namespace zanto
