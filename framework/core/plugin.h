#pragma once

#include "framework/core/error.h"

#include <string>

namespace fw {

class AppHandle;

// A plug-in is initialised once, in registration order, while the application is built.
class Plugin {
public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  [[nodiscard]] virtual Result<> initialize(AppHandle& app) = 0;
};

} // namespace fw
