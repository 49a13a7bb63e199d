#include "src/auth/service/sign_out_guard.h"

#include "framework/os/atomic_file.h"
#include "src/auth/service/credential_entry.h"
#include "src/auth/service/messages.h"

#include <system_error>

namespace zanto::auth {
namespace {

std::unexpected<std::string> guard_failure(std::string_view message) {
  return std::unexpected(std::string(message));
}

} // namespace

std::expected<void, std::string> write_sign_out_guard(const std::filesystem::path& service_folder,
                                                      std::string_view entry_name) {
  if (!is_plain_name(entry_name))
    return guard_failure(kCouldNotWriteGuard);
  std::error_code error;
  std::filesystem::create_directories(service_folder, error);
  // Written whole and flushed with its folder: a guard must survive a crash, or a void entry could
  // count as pending again.
  if (error || !fw::os::write_file_atomically(service_folder / entry_name, ""))
    return guard_failure(kCouldNotWriteGuard);
  return {};
}

std::expected<bool, std::string> has_sign_out_guard(const std::filesystem::path& service_folder,
                                                    std::string_view entry_name) {
  if (!is_plain_name(entry_name))
    return guard_failure(kCouldNotCheckGuard);
  // Any entry under that name counts, a dangling link included: a guard voids, so doubt must too.
  std::error_code error;
  const auto status = std::filesystem::symlink_status(service_folder / entry_name, error);
  if (status.type() == std::filesystem::file_type::not_found)
    return false;
  if (error || !std::filesystem::status_known(status))
    return guard_failure(kCouldNotCheckGuard);
  return true;
}

std::expected<void, std::string> remove_sign_out_guard(const std::filesystem::path& service_folder,
                                                       std::string_view entry_name) {
  if (!is_plain_name(entry_name))
    return guard_failure(kCouldNotRemoveGuard);
  std::error_code error;
  std::filesystem::remove(service_folder / entry_name, error);
  if (error)
    return guard_failure(kCouldNotRemoveGuard);
  return {};
}

} // namespace zanto::auth
