#pragma once

#include "src/base/web_app_origin.h"

#include <cstddef>
#include <string>

namespace zanto::testing {

// An address on the web application's origin, whichever origin the build is configured with.
inline std::string web_app(const std::string& path) {
  return app_origin().origin().serialize() + path;
}

// `unit` written `times` times: long texts for the limits of commands.
inline std::string repeat(const std::string& unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    out += unit;
  return out;
}

} // namespace zanto::testing
