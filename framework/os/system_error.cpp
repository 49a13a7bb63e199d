#include "framework/os/system_error.h"

#include <cstring>

namespace fw::os {

std::string system_error_text(int code) {
  // strerror_r's GNU form may answer a static string instead of filling the buffer.
  char buffer[256] = {};
  const char* description = ::strerror_r(code, buffer, sizeof buffer);
  return std::string(description) + " (os error " + std::to_string(code) + ")";
}

} // namespace fw::os
