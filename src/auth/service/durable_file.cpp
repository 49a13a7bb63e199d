#include "src/auth/service/durable_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zanto::auth {
namespace {

std::error_code last_error() {
  return {errno, std::generic_category()};
}

// Owns one descriptor; closing reports its own failure because a failed close may mean the data
// did not arrive.
class Descriptor {
public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  [[nodiscard]] int get() const noexcept { return fd_; }
  [[nodiscard]] std::error_code close() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? std::error_code() : last_error();
  }

private:
  int fd_;
};

std::error_code sync_and_close(Descriptor& descriptor) {
  if (::fsync(descriptor.get()) != 0)
    return last_error();
  return descriptor.close();
}

} // namespace

std::error_code create_empty_file_durably(const std::filesystem::path& path) {
  Descriptor file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (file.get() < 0)
    return last_error();
  if (const auto error = sync_and_close(file))
    return error;
  // The file is empty: what must last is its name in the folder.
  Descriptor folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0)
    return last_error();
  return sync_and_close(folder);
}

} // namespace zanto::auth
