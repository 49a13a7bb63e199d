/*
 * Wraps the backend hooks with the rules every backend shares. Labels are checked before create
 * and destroy, window addresses become absolute on the backend's local origin, a restart is
 * checked before it is offered, and relative folders are dropped.
 */
#include "framework/core/platform.h"

#include "framework/os/restart.h"

namespace fw {
namespace {

void forget_if_relative(std::optional<std::filesystem::path>& folder) {
  if (folder && !folder->is_absolute())
    folder.reset();
}

} // namespace

Result<> Platform::create_window(const WindowSpec& spec) {
  if (has_window(spec.label))
    return fail("a window with the label `" + spec.label + "` already exists");
  // The hook gets a copy with an absolute URL; the caller's spec is left unchanged.
  WindowSpec normalised = spec;
  normalised.url = page_url(spec.url, local_page_origin());
  return create_window_impl(normalised);
}

Result<WindowBackend*> Platform::window(const std::string& label) {
  if (WindowBackend* found = find_window(label))
    return found;
  return window_not_found(label);
}

Result<> Platform::destroy(const std::string& label) {
  if (!has_window(label))
    return window_not_found(label);
  destroy_impl(label);
  return {};
}

Result<std::function<Result<>()>> Platform::prepare_restart(const std::filesystem::path& program) {
  // A program that cannot take this process's place is refused now, before the closure is handed
  // out.
  if (auto ready = os::check_restart_as(program.string()); !ready)
    return fail(ErrorKind::Unavailable, "could not restart the program: " + ready.error());
  return [program]() -> Result<> {
    // The closure only ever yields an error, because os::restart_as returns only when the
    // replacement fails.
    return fail(ErrorKind::Unavailable,
                "could not restart the program: " + os::restart_as(program.string()));
  };
}

AppDirectories Platform::directories(const std::string& app_identifier) {
  AppDirectories folders = directories_impl(app_identifier);
  // Each folder is checked on its own, so one relative path does not drop the others.
  forget_if_relative(folders.roaming_data);
  forget_if_relative(folders.local_data);
  forget_if_relative(folders.downloads);
  return folders;
}

} // namespace fw
