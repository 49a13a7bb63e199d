#pragma once

// What a later launch hands to the running instance.
// Thread contract: a plain value.

#include <string>
#include <vector>

namespace fw::single_instance {

struct LaunchRequest {
  // The later launch's arguments, argv[0] included.
  std::vector<std::string> args;
  // Its working directory; empty when it could not be read.
  std::string cwd;
  bool operator==(const LaunchRequest&) const = default;
};

} // namespace fw::single_instance
