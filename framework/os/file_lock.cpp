/*
 * Opens a lock file and takes an exclusive flock on it without waiting; the system releases that
 * lock once the open file is closed.
 */
#include "framework/os/file_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

namespace fw::os {

std::expected<UniqueFd, std::string> open_lock_file(const std::filesystem::path& path) {
  UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.valid())
    return std::unexpected("Cannot open " + path.string() + ": " + std::strerror(errno));
  return lock;
}

std::expected<LockOutcome, std::string> try_lock_exclusive(const UniqueFd& lock_file) {
  if (::flock(lock_file.get(), LOCK_EX | LOCK_NB) == 0)
    return LockOutcome::Held;
  // An interrupted attempt is reported as HeldByAnother, the same as contention, rather than as an
  // error.
  if (errno == EWOULDBLOCK || errno == EINTR)
    return LockOutcome::HeldByAnother;
  return std::unexpected(std::string(std::strerror(errno)));
}

} // namespace fw::os
