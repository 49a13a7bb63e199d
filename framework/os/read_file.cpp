/*
 * Reads a small regular file whole, either on the calling thread or on a detached helper thread
 * that the caller waits for only up to its patience. Waiter and helper share a PendingRead through
 * a shared_ptr. A process-wide counter of unfinished helpers caps how many can be stalled at once,
 * and each helper lowers it only after its read has ended.
 */
#include "framework/os/read_file.h"

#include "framework/os/file_failure.h"
#include "framework/os/unique_fd.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fw::os {
namespace {

using ReadResult = std::expected<std::string, FileError>;

std::unexpected<FileError> too_large(const std::filesystem::path& path, std::size_t max_bytes) {
  return std::unexpected(FileError{FileErrorKind::TooLarge, "Larger than " +
                                                                std::to_string(max_bytes) +
                                                                " bytes: " + path.string()});
}

std::unexpected<FileError> timed_out(const std::filesystem::path& path, const std::string& why) {
  return std::unexpected(FileError{FileErrorKind::TimedOut, why + ": " + path.string()});
}

// Reads still running on helper threads. Each holds a thread (and perhaps a stalled file
// system's attention); past this many, nothing more is started.
constexpr int kMaxReadsInFlight = 8;
// Counts helpers started and not yet finished, across all callers; a stalled helper keeps its slot
// until its read returns.
std::atomic<int> reads_in_flight{0};

// What the waiter and the helper thread share; the helper may outlive the waiter.
struct PendingRead {
  std::mutex mutex;
  std::condition_variable done;
  // Empty until the helper stores its result under the mutex; the waiter's predicate tests it, so
  // a result stored before the wait begins is still seen.
  std::optional<ReadResult> result;
};

} // namespace

ReadResult read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Non-blocking, so opening a FIFO does not wait for a writer; cleared again before reading.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.valid())
    return file_failure(FileErrorKind::Open, "Cannot open", path);
  struct stat metadata {};
  if (::fstat(file.get(), &metadata) != 0)
    return file_failure(FileErrorKind::Open, "Cannot inspect", path);
  if (!S_ISREG(metadata.st_mode))
    return std::unexpected(FileError{FileErrorKind::NotRegular, "Not a file: " + path.string()});
  // st_size is signed, hence the negative test before the cast; a file already too large is
  // refused before any byte is read.
  if (metadata.st_size < 0 || static_cast<std::uintmax_t>(metadata.st_size) > max_bytes)
    return too_large(path, max_bytes);
  ::fcntl(file.get(), F_SETFL, 0);

  std::string text;
  text.reserve(static_cast<std::size_t>(metadata.st_size));
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0)
      return text;
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return file_failure(FileErrorKind::Read, "Cannot read", path);
    // Checked again per chunk because the file may have grown since fstat: with max_bytes 10 and
    // chunks of 4 and 7, the second makes 11 and ends TooLarge.
    if (text.size() + static_cast<std::size_t>(got) > max_bytes)
      return too_large(path, max_bytes);
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

ReadResult read_regular_file_within(const std::filesystem::path& path, std::size_t max_bytes,
                                    std::chrono::milliseconds patience) {
  // fetch_add answers the count before this call: with 8 already in flight it sees 8, undoes its
  // own increment and answers TimedOut without starting a thread.
  if (reads_in_flight.fetch_add(1) >= kMaxReadsInFlight) {
    reads_in_flight.fetch_sub(1);
    return timed_out(path, "Earlier reads still wait on the file system");
  }
  auto pending = std::make_shared<PendingRead>();
  try {
    // The helper holds its own copies of path and of the shared_ptr, so it can still store its
    // result after the waiter has timed out and returned.
    std::thread([pending, path, max_bytes] {
      auto result = read_regular_file(path, max_bytes);
      {
        std::scoped_lock lock(pending->mutex);
        pending->result = std::move(result);
      }
      pending->done.notify_all();
      reads_in_flight.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    reads_in_flight.fetch_sub(1);
    return timed_out(path, "No thread to read with");
  }
  std::unique_lock lock(pending->mutex);
  if (!pending->done.wait_for(lock, patience, [&] { return pending->result.has_value(); }))
    return timed_out(path, "The file system did not answer in time");
  return std::move(*pending->result);
}

} // namespace fw::os
