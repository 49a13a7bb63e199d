/*
 * Holds the process-wide environment and platform registry as statics built on first use, and
 * creates headless platforms.
 */
#include "framework/backends/headless/headless_platform.h"

namespace fw::headless {

Environment& environment() {
  static Environment env;
  return env;
}

PlatformRegistry& registry() {
  static PlatformRegistry instance;
  return instance;
}

std::unique_ptr<Platform> create_platform() {
  return std::make_unique<HeadlessPlatform>();
}

} // namespace fw::headless
