#include "framework/os/atomic_file.h"

#include "framework/os/file_failure.h"
#include "framework/os/unique_fd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace fw::os {
namespace {

// A name no other writer picks: this process's id, a per-process counter and a random part
// (another process may reuse our id after we crashed and left a file behind).
std::string temporary_name(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".tmp-%d-%u-%016llx", static_cast<int>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned long long>(random()));
  return "." + target.filename().string() + suffix;
}

// Whether `name` is one that temporary_name gave for `target`: "." + name + ".tmp-", the
// writer's process id, "-", a counter, "-" and sixteen hexadecimal digits.
bool is_temporary_name_of(std::string_view name, const std::filesystem::path& target) {
  const std::string prefix = "." + target.filename().string() + ".tmp-";
  if (!name.starts_with(prefix))
    return false;
  name.remove_prefix(prefix.size());
  const auto digits = [&name](std::string_view allowed, std::size_t min, std::size_t max) {
    const std::size_t count = std::min(name.find_first_not_of(allowed), name.size());
    if (count < min || count > max)
      return false;
    name.remove_prefix(count);
    return true;
  };
  const auto separator = [&name] {
    if (!name.starts_with('-'))
      return false;
    name.remove_prefix(1);
    return true;
  };
  return digits("0123456789", 1, 10) && separator() && digits("0123456789", 1, 10) &&
         separator() && digits("0123456789abcdef", 16, 16) && name.empty();
}

// Looks at this many entries of the folder at most, so a folder crowded by someone else cannot
// make every write slow; the user's own settings folders hold a handful.
constexpr int kMaxEntriesLookedAt = 4096;

void remove_stale_temporaries(const std::filesystem::path& folder,
                              const std::filesystem::path& target) {
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code error;
  int looked_at = 0;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator() && looked_at < kMaxEntriesLookedAt;
       it.increment(error), ++looked_at) {
    const auto& entry = *it;
    if (!is_temporary_name_of(entry.path().filename().native(), target))
      continue;
    // Only regular files of ours; a link or a folder under such a name is left alone.
    if (entry.symlink_status(error).type() != std::filesystem::file_type::regular)
      continue;
    const auto written = entry.last_write_time(error);
    if (!error && now - written >= kStaleTemporaryAge)
      ::unlink(entry.path().c_str());
  }
}

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!committed_)
      ::unlink(path_.c_str());
  }
  const std::filesystem::path& path() const { return path_; }
  void commit() { committed_ = true; }

private:
  std::filesystem::path path_;
  bool committed_ = false;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::expected<void, FileError> sync_folder(const std::filesystem::path& folder) {
  UniqueFd handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.valid())
    return file_failure(FileErrorKind::SyncFolder, "Cannot open the folder", folder);
  // Some file systems cannot flush a folder; the rename is then as durable as they make it.
  if (::fsync(handle.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
    return file_failure(FileErrorKind::SyncFolder, "Cannot flush the folder", folder);
  return {};
}

} // namespace

std::expected<void, FileError> write_file_atomically(const std::filesystem::path& path,
                                                     std::string_view bytes) {
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

  // Beside the target, so the rename stays within one file system.
  UniqueFd file;
  std::filesystem::path temporary_path;
  for (int attempt = 0; !file.valid(); ++attempt) {
    temporary_path = folder / temporary_name(path);
    file.reset(
        ::open(temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid() && (errno != EEXIST || attempt == 8))
      return file_failure(FileErrorKind::Create, "Cannot create a file beside", path);
  }
  TemporaryFile temporary(temporary_path);

  if (!write_all(file.get(), bytes))
    return file_failure(FileErrorKind::Write, "Cannot write", temporary.path());
  if (::fsync(file.get()) != 0)
    return file_failure(FileErrorKind::Write, "Cannot flush", temporary.path());
  const int closed = ::close(file.release());
  if (closed != 0)
    return file_failure(FileErrorKind::Write, "Cannot close", temporary.path());

  if (::rename(temporary.path().c_str(), path.c_str()) != 0)
    return file_failure(FileErrorKind::Replace, "Cannot replace", path);
  temporary.commit();
  auto synced = sync_folder(folder);
  remove_stale_temporaries(folder, path);
  return synced;
}

} // namespace fw::os
