#pragma once

// One headless window: its state as plain data, the operations acting on it. Internal to the
// headless backend; main (loop) thread only, like every WindowBackend.

#include "framework/backends/headless/headless.h"
#include "framework/core/window_backend.h"

namespace fw::headless {

class HeadlessPlatform;

class HeadlessWindow final : public WindowBackend {
public:
  HeadlessWindow(HeadlessPlatform& platform, const WindowSpec& spec);

  Result<> show() override;
  Result<> hide() override;
  Result<> set_focus() override;
  Result<> unminimize() override;
  Result<bool> is_visible() override { return state.visible; }
  Result<bool> is_minimized() override { return state.minimized; }
  Result<> set_position(PhysicalPosition position) override;
  Result<> set_inner_size(LogicalSize size) override;
  Result<PhysicalSize> outer_size() override;
  Result<PhysicalPosition> outer_position() override { return state.position; }
  Result<double> scale_factor() override;
  Result<bool> is_maximized() override { return state.maximized; }
  Result<> set_maximized(bool maximized) override;
  Result<> start_dragging() override { return {}; }
  Result<> set_background_color(std::uint32_t) override { return {}; }
  Result<> set_theme(std::optional<Theme> theme) override;
  Result<std::string> current_url() override;
  Result<> eval(const std::string& script) override;
  void deliver_event(std::uint64_t document_id, const Json& message) override;

  // What a test reads through the controller.
  WindowState state;

protected:
  Result<> navigate_impl(const std::string& url) override;

private:
  HeadlessPlatform& platform_;
};

} // namespace fw::headless
