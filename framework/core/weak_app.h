#pragma once

#include <memory>
#include <optional>

namespace fw {

class AppCore;
class AppHandle;

// A reference to the application that does not keep it alive: for callbacks the application
// itself owns (window handlers, plug-in threads). Copyable; any thread.
class WeakAppHandle {
public:
  WeakAppHandle() = default;
  // The application, or nothing once it has gone.
  std::optional<AppHandle> lock() const;
  bool expired() const { return core_.expired(); }

private:
  friend class AppHandle;
  explicit WeakAppHandle(std::weak_ptr<AppCore> core) : core_(std::move(core)) {}
  std::weak_ptr<AppCore> core_;
};

} // namespace fw
