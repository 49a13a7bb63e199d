#pragma once

// Unix-domain stream sockets on a path, for talking with other processes of the same user (the
// single-instance hand-over).
// Thread contract: LocalListener is used by one thread at a time; the free functions are safe
// from any thread.

#include "framework/os/unique_fd.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace fw::os {

// The longest path a local socket may have.
[[nodiscard]] std::size_t max_local_socket_path();

// A non-blocking listening socket bound to a path. Closing it (destruction) removes the path,
// but only while it still names the socket this listener bound, never someone else's.
class LocalListener {
public:
  // Removes whatever is at `path` (the caller knows it is a leftover: it holds the lock that
  // a live owner would hold), binds and listens there.
  [[nodiscard]] static std::expected<LocalListener, std::string>
  replace_and_listen(const std::filesystem::path& path);

  LocalListener(LocalListener&& other) noexcept = default;
  LocalListener& operator=(LocalListener&&) = delete;
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;
  ~LocalListener();

  [[nodiscard]] int fd() const { return fd_.get(); }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  enum class AcceptFailure {
    NoneWaiting,      // no connection is waiting (or accepting failed)
    OutOfDescriptors, // one is waiting, but this process or the system has no descriptor left
  };
  // Takes one waiting connection, blocking-mode, close-on-exec.
  [[nodiscard]] std::expected<UniqueFd, AcceptFailure> accept_one() const;

private:
  LocalListener(UniqueFd fd, std::filesystem::path path, dev_t device, ino_t inode)
      : fd_(std::move(fd)), path_(std::move(path)), device_(device), inode_(inode) {}

  UniqueFd fd_;
  std::filesystem::path path_;
  // Identity of the socket file we bound.
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Whether the process at the other end of `connection` runs as this process's user.
[[nodiscard]] bool peer_is_same_user(int connection);

enum class ConnectFailure {
  NotListening, // nothing at the path, or nobody accepts there
  Busy,         // the listener's queue stayed full until the deadline
  Failed,
};
struct ConnectError {
  ConnectFailure kind = ConnectFailure::Failed;
  std::string message;
};

// Connects to the socket at `path`, waiting until `deadline` at most while the listener's queue
// is full. Blocking mode.
[[nodiscard]] std::expected<UniqueFd, ConnectError>
connect_local(const std::string& path, std::chrono::steady_clock::time_point deadline);

} // namespace fw::os
