#pragma once

#include <string>

namespace zanto::test {

// Holds a key combination through a second X connection, as another program would, until
// destroyed. Kept apart from the tests because Xlib's macros (None, Bool…) clash with gtest.
class ForeignKeyGrab {
public:
  enum class Modifier { Control };
  ForeignKeyGrab(const std::string& keysym_name, Modifier modifier);
  ~ForeignKeyGrab();
  ForeignKeyGrab(const ForeignKeyGrab&) = delete;
  ForeignKeyGrab& operator=(const ForeignKeyGrab&) = delete;
  explicit operator bool() const { return display_ != nullptr; }

private:
  void* display_ = nullptr;
  unsigned keycode_ = 0;
  unsigned modifiers_ = 0;
};

} // namespace zanto::test
