/*
 * Keeps a map from label to WindowRecord in memory, guarded by mutex_ and loaded from the state
 * file in initialize. Window-created events restore a record onto its window, and move and resize
 * events capture into the map. Close requests capture and write, while window destruction and app
 * exit write. Window calls run on the main thread. The map is copied or updated under the lock,
 * and write_file holds the lock across the whole save.
 */
#include "framework/plugins/window_state/window_state_plugin.h"

#include "framework/plugins/window_state/window_placement.h"

#include <algorithm>

namespace fw {
namespace {

// A missing flags argument and one that read_u32_arg cannot read both fall back to the plug-in's
// configured flags.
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
  // Without a roaming data folder, file_ and records_ stay empty, so nothing is restored and every
  // write_file fails.
  if (auto dir = app.directories().roaming_data) {
    std::scoped_lock lock(mutex_);
    file_ = *dir / options_.filename;
    // A damaged file only costs the remembered state; the program starts as if it were new.
    records_ = window_state::load_records(*file_).value_or(window_state::WindowRecords{});
  }

  // Stored in subscriptions_, which ends these handlers together with the plug-in they capture as
  // this.
  subscriptions_.push_back(app.on_window_created([this](const WindowHandle& window) {
    if (!denied(window.label()))
      (void)restore_now(window, options_.flags);
  }));
  subscriptions_.push_back(
      app.on_window_event([this](const WindowHandle& window, WindowEvent& event) {
        if (denied(window.label()))
          return;
        switch (event.kind) {
        case WindowEvent::Kind::Moved:
        case WindowEvent::Kind::Resized:
          capture(window, options_.flags);
          break;
        // Destroyed only writes, so it relies on the state captured here and by earlier move or
        // resize events.
        case WindowEvent::Kind::CloseRequested:
          capture(window, options_.flags);
          (void)write_file();
          break;
        case WindowEvent::Kind::Destroyed:
          (void)write_file();
          break;
        default:
          break;
        }
      }));
  subscriptions_.push_back(
      app.on_exit([this](AppHandle handle) { (void)save_window_state(handle, options_.flags); }));
  register_commands(app);
  return {};
}

void WindowStatePlugin::capture(const WindowHandle& window, std::uint32_t flags) {
  if (!window.exists())
    return;
  // All window queries run before the lock is taken. A failed query counts as not maximised, not
  // full screen, not minimised and visible.
  const bool maximized = window.is_maximized().value_or(false);
  const bool fullscreen = window.is_fullscreen().value_or(false);
  const bool minimized = window.is_minimized().value_or(false);
  const bool visible = window.is_visible().value_or(true);
  const auto decorated = window.is_decorated();
  const auto size = window.inner_size();
  const auto position = window.outer_position();

  std::scoped_lock lock(mutex_);
  // operator[] creates a default record for a new label, so a window whose geometry is skipped
  // below still gets an entry with its flags.
  auto& record = records_[window.label()];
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

Result<> WindowStatePlugin::restore_now(const WindowHandle& window, std::uint32_t flags) {
  window_state::WindowRecord record;
  {
    std::scoped_lock lock(mutex_);
    // The record is copied under the lock and applied without it, so window calls never run while
    // mutex_ is held. A label with no record is a success that changes nothing.
    auto it = records_.find(window.label());
    if (it == records_.end())
      return {};
    record = it->second;
  }
  if (!window.exists())
    return window_not_found(window.label());
  if (flags & window_state::kDecorations)
    (void)window.set_decorations(record.decorated);
  // Normal geometry is set before maximise and full screen are switched on. A saved visible of
  // false never hides the window; only true calls show().
  const auto placement = window_state::fit_to_monitors(record, window.app().monitors());
  if ((flags & window_state::kSize) && placement.size)
    (void)window.set_inner_size(*placement.size);
  if ((flags & window_state::kPosition) && placement.position)
    (void)window.set_position(*placement.position);
  if ((flags & window_state::kMaximized) && record.maximized)
    (void)window.set_maximized(true);
  if ((flags & window_state::kFullscreen) && record.fullscreen)
    (void)window.set_fullscreen(true);
  if ((flags & window_state::kVisible) && record.visible)
    (void)window.show();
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
  // The window handle is looked up on the calling thread, and the restore itself runs on the main
  // thread. A denied label succeeds without any change.
  return app.on_main(
      [this, window = app.window(label), flags] { return restore_now(window, flags); });
}

Result<> WindowStatePlugin::save_window_state(const AppHandle& app, std::uint32_t flags) {
  auto captured = app.on_main([this, app, flags]() -> Result<> {
    for (const auto& label : app.window_labels())
      if (!denied(label))
        capture(app.window(label), flags);
    return {};
  });
  // The file is written on the calling thread, and only after the capture on the main thread has
  // succeeded.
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
