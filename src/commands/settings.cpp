#include "src/commands/settings.h"

#include "src/commands/json_object_members.h"
#include "src/config/guards.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace zanto {

namespace {

constexpr std::string_view kFileName = "settings.json";
constexpr std::string_view kKey = "keepInBackground";

class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { (void)close(); }
  int get() const { return fd_; }
  // Closes now, reporting whether the last writes reached the file system.
  bool close() {
    if (fd_ < 0)
      return true;
    return ::close(std::exchange(fd_, -1)) == 0;
  }

private:
  int fd_;
};

bool write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0)
    return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return file.close();
}

// The content of a regular file; nothing for a missing or unreadable one (a folder included).
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat metadata {};
  if (file.get() < 0 || ::fstat(file.get(), &metadata) != 0 || !S_ISREG(metadata.st_mode))
    return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n == 0)
      return text;
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

} // namespace

fw::Result<std::filesystem::path> settings_dir(const fw::AppHandle& app) {
  auto roaming = app.directories().roaming_data;
  if (!roaming)
    return fw::fail("Settings unavailable");
  return *roaming;
}

bool parse_keep_in_background(std::string_view text) {
  // Scanned rather than converted: other keys may hold any valid JSON, such as a number too
  // large for a double or a lone surrogate escape, which a converting reader refuses.
  const auto members = json_object_members(text);
  if (!members)
    return kDefaultKeepInBackground;
  // A file that names the setting twice is ambiguous, even with equal values.
  const JsonMember* setting = nullptr;
  for (const JsonMember& member : *members) {
    if (member.key != kKey)
      continue;
    if (setting)
      return kDefaultKeepInBackground;
    setting = &member;
  }
  if (!setting)
    return kDefaultKeepInBackground;
  if (setting->value_text == "true")
    return true;
  if (setting->value_text == "false")
    return false;
  return kDefaultKeepInBackground;
}

bool load_settings(const std::filesystem::path& dir) {
  const auto text = read_whole_file(dir / kFileName);
  return text ? parse_keep_in_background(*text) : kDefaultKeepInBackground;
}

std::string settings_file_text(bool keep_in_background) {
  return std::string("{\n  \"") + std::string(kKey) +
         "\": " + (keep_in_background ? "true" : "false") + "\n}";
}

fw::Result<> save_settings(const std::filesystem::path& dir, bool keep_in_background) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error)
    return fw::fail("Could not save settings");

  // Written in place: a reader that meets a half-written file takes the default, which is safe.
  const std::string text = settings_file_text(keep_in_background);
  if (!write_whole_file(dir / kFileName, text))
    return fw::fail("Could not save settings");
  return {};
}

fw::Result<fw::Json> set_keep_in_background(const fw::CallingWindow& window,
                                            const fw::AppHandle& app, bool enabled) {
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  auto dir = settings_dir(app);
  if (!dir)
    return std::unexpected(dir.error());
  if (auto saved = save_settings(*dir, enabled); !saved)
    return std::unexpected(saved.error());
  return fw::Json(nullptr);
}

} // namespace zanto
