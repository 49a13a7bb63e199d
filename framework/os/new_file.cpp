/*
 * Creates a file only where nothing is, streams bytes into it, then sets its mode and closes it:
 * create, any number of writes, then finish, in that order.
 */
#include "framework/os/new_file.h"

#include "framework/os/system_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::os {

std::expected<NewFile, std::string> NewFile::create(const std::filesystem::path& path) {
  // O_EXCL fails when anything, a dangling link included, is already at the path; 0600 keeps the
  // file the owner's alone until finish sets the final mode.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid())
    return std::unexpected("cannot create " + path.string() + ": " + system_error_text(errno));
  return NewFile(std::move(fd), path);
}

std::expected<void, std::string> NewFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // A short write only advances the view and the loop sends the rest: a 10-byte write answered
    // with 4 goes on with the last 6.
    const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return std::unexpected("cannot write " + path_.string() + ": " + system_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> NewFile::finish(unsigned mode) {
  if (::fchmod(fd_.get(), static_cast<mode_t>(mode)) != 0)
    return std::unexpected("cannot set the mode of " + path_.string());
  if (::close(fd_.release()) != 0)
    return std::unexpected("cannot write " + path_.string() + ": " + system_error_text(errno));
  return {};
}

} // namespace fw::os
