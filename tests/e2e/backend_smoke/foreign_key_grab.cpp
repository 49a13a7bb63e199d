/*
 * Opens a second X display connection and grabs one key with Control on the root window, so that
 * combination is held by another client until the destructor ungrabs it and closes the connection.
 */
#include "tests/e2e/backend_smoke/foreign_key_grab.h"

#include <X11/Xlib.h>

namespace zanto::test {

ForeignKeyGrab::ForeignKeyGrab(const std::string& keysym_name, Modifier)
    : display_(XOpenDisplay(nullptr)) {
  if (!display_)
    return;
  auto* display = static_cast<Display*>(display_);
  keycode_ = XKeysymToKeycode(display, XStringToKeysym(keysym_name.c_str()));
  modifiers_ = ControlMask;
  XGrabKey(display, static_cast<int>(keycode_), modifiers_, DefaultRootWindow(display), False,
           GrabModeAsync, GrabModeAsync);
  // XSync waits until the server has processed the grab, so a grab attempted right after
  // construction already finds the key taken.
  XSync(display, False);
}

ForeignKeyGrab::~ForeignKeyGrab() {
  if (!display_)
    return;
  auto* display = static_cast<Display*>(display_);
  XUngrabKey(display, static_cast<int>(keycode_), modifiers_, DefaultRootWindow(display));
  XCloseDisplay(display);
}

} // namespace zanto::test
