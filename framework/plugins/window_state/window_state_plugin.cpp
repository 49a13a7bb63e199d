#include "framework/plugins/window_state/window_state_plugin.h"

#include "framework/core/app_core.h"

#include <algorithm>

namespace fw {
namespace {

bool on_some_monitor(const std::vector<Monitor>& monitors, std::int32_t x, std::int32_t y) {
  return std::ranges::any_of(monitors, [&](const Monitor& m) {
    return x >= m.position.x && y >= m.position.y &&
           x < m.position.x + static_cast<std::int64_t>(m.size.width) &&
           y < m.position.y + static_cast<std::int64_t>(m.size.height);
  });
}

std::uint32_t flags_arg(const Invocation& call, std::uint32_t fallback) {
  if (!call.args.contains("flags"))
    return fallback;
  auto flags = read_u32_arg(call, "flags");
  return flags ? *flags : fallback;
}

} // namespace

WindowStatePlugin::WindowStatePlugin(WindowStateOptions options) : options_(std::move(options)) {}

std::optional<std::filesystem::path> WindowStatePlugin::file() const {
  std::scoped_lock lock(mutex_);
  return file_;
}

bool WindowStatePlugin::denied(const std::string& label) const {
  return std::ranges::find(options_.denylist, label) != options_.denylist.end();
}

Result<> WindowStatePlugin::initialize(AppHandle& app) {
  if (auto dir = app.directories().roaming_data) {
    std::scoped_lock lock(mutex_);
    file_ = *dir / options_.filename;
    // A damaged file only costs the remembered state; the program starts as if it were new.
    records_ = window_state::load_records(*file_).value_or(window_state::WindowRecords{});
  }

  auto core = app.core();
  core_ = core;
  core->window_created_observers.push_back([this](const WindowHandle& window) {
    if (auto core = core_.lock(); core && !denied(window.label()))
      (void)restore_now(*core->platform, window.label(), options_.flags);
  });
  core->window_event_observers.push_back([this](const WindowHandle& window, WindowEvent& event) {
    const std::string& label = window.label();
    if (denied(label))
      return;
    auto core = core_.lock();
    if (!core)
      return;
    switch (event.kind) {
    case WindowEvent::Kind::Moved:
    case WindowEvent::Kind::Resized:
      capture(*core->platform, label, options_.flags);
      break;
    case WindowEvent::Kind::CloseRequested:
      capture(*core->platform, label, options_.flags);
      (void)write_file();
      break;
    case WindowEvent::Kind::Destroyed:
      (void)write_file();
      break;
    default:
      break;
    }
  });
  core->exit_observers.push_back(
      [this](AppHandle handle) { (void)save_window_state(handle, options_.flags); });
  register_commands(app);
  return {};
}

void WindowStatePlugin::capture(Platform& platform, const std::string& label, std::uint32_t flags) {
  if (!platform.has_window(label))
    return;
  const bool maximized = platform.is_maximized(label).value_or(false);
  const bool fullscreen = platform.is_fullscreen(label).value_or(false);
  const bool minimized = platform.is_minimized(label).value_or(false);
  const bool visible = platform.is_visible(label).value_or(true);
  const auto decorated = platform.is_decorated(label);
  const auto size = platform.inner_size(label);
  const auto position = platform.outer_position(label);

  std::scoped_lock lock(mutex_);
  auto& record = records_[label];
  if (flags & window_state::kMaximized)
    record.maximized = maximized;
  if (flags & window_state::kFullscreen)
    record.fullscreen = fullscreen;
  if (flags & window_state::kVisible)
    record.visible = visible;
  if ((flags & window_state::kDecorations) && decorated)
    record.decorated = *decorated;
  // Geometry is only taken from a window in its normal state (see WindowRecord).
  if (maximized || fullscreen || minimized || !visible)
    return;
  if ((flags & window_state::kSize) && size && size->width > 0 && size->height > 0) {
    record.width = size->width;
    record.height = size->height;
  }
  if ((flags & window_state::kPosition) && position) {
    record.x = position->x;
    record.y = position->y;
  }
}

Result<> WindowStatePlugin::restore_now(Platform& platform, const std::string& label,
                                        std::uint32_t flags) {
  window_state::WindowRecord record;
  {
    std::scoped_lock lock(mutex_);
    auto it = records_.find(label);
    if (it == records_.end())
      return {};
    record = it->second;
  }
  if (!platform.has_window(label))
    return fail("Window " + label + " not found");
  if (flags & window_state::kDecorations)
    (void)platform.set_decorations(label, record.decorated);
  if ((flags & window_state::kSize) && record.width && record.height)
    (void)platform.set_inner_size(label, LogicalSize{*record.width, *record.height});
  // A position on a monitor that is no longer there would put the window out of reach.
  if ((flags & window_state::kPosition) && record.x && record.y &&
      on_some_monitor(platform.monitors(), *record.x, *record.y))
    (void)platform.set_position(label, PhysicalPosition{*record.x, *record.y});
  if ((flags & window_state::kMaximized) && record.maximized)
    (void)platform.set_maximized(label, true);
  if ((flags & window_state::kFullscreen) && record.fullscreen)
    (void)platform.set_fullscreen(label, true);
  if ((flags & window_state::kVisible) && record.visible)
    (void)platform.show(label);
  return {};
}

Result<> WindowStatePlugin::write_file() {
  std::scoped_lock lock(mutex_);
  if (!file_)
    return fail("The window state has no folder to be saved in");
  return window_state::save_records(*file_, records_);
}

Result<> WindowStatePlugin::restore_state(const AppHandle& app, const std::string& label,
                                          std::uint32_t flags) {
  if (denied(label))
    return {};
  return app.core()->on_main([this, core = app.core(), label, flags] {
    return restore_now(*core->platform, label, flags);
  });
}

Result<> WindowStatePlugin::save_window_state(const AppHandle& app, std::uint32_t flags) {
  auto captured = app.core()->on_main([this, core = app.core(), flags]() -> Result<> {
    for (const auto& label : core->platform->window_labels())
      if (!denied(label))
        capture(*core->platform, label, flags);
    return {};
  });
  if (!captured)
    return captured;
  return write_file();
}

void WindowStatePlugin::register_commands(AppHandle& app) {
  app.register_command("plugin:window-state|filename",
                       [this](Invocation& call) { call.responder.resolve(options_.filename); });
  app.register_command("plugin:window-state|restore_state", [this](Invocation& call) {
    auto label = read_string_arg(call, "label");
    if (!label)
      return call.responder.reject(label.error().message);
    auto restored = restore_state(call.app(), *label, flags_arg(call, options_.flags));
    if (!restored)
      return call.responder.reject(restored.error().message);
    call.responder.resolve(nullptr);
  });
  app.register_command("plugin:window-state|save_window_state", [this](Invocation& call) {
    auto saved = save_window_state(call.app(), flags_arg(call, options_.flags));
    if (!saved)
      return call.responder.reject(saved.error().message);
    call.responder.resolve(nullptr);
  });
}

} // namespace fw
