#include "framework/core/platform.h"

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

AppDirectories Platform::directories(const std::string& app_identifier) {
  AppDirectories folders = directories_impl(app_identifier);
  forget_if_relative(folders.roaming_data);
  forget_if_relative(folders.local_data);
  forget_if_relative(folders.downloads);
  return folders;
}

} // namespace fw
