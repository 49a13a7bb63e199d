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
  WindowSpec normalised = spec;
  normalised.url = page_url(spec.url, local_page_origin());
  return create_window_impl(normalised);
}

Result<> Platform::navigate(const std::string& label, const std::string& url) {
  return navigate_impl(label, page_url(url, local_page_origin()));
}

Result<> Platform::restart(const std::filesystem::path& program) {
  return fail(ErrorKind::Unavailable, "could not restart the program: " + os::restart_as(program));
}

AppDirectories Platform::directories(const std::string& app_identifier) {
  AppDirectories folders = directories_impl(app_identifier);
  forget_if_relative(folders.roaming_data);
  forget_if_relative(folders.local_data);
  forget_if_relative(folders.downloads);
  return folders;
}

} // namespace fw
