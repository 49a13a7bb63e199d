#pragma once

#include "framework/core/error.h"
#include "framework/core/json.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace fw::window_state {

// Which parts of a window's state are saved and restored (bit values as the page API passes them).
enum StateFlag : std::uint32_t {
  kSize = 1u << 0,
  kPosition = 1u << 1,
  kMaximized = 1u << 2,
  kVisible = 1u << 3,
  kDecorations = 1u << 4,
  kFullscreen = 1u << 5,
  kAllStates = (1u << 6) - 1,
};

// One window's remembered state. The size is the inner size in logical pixels and the position
// the outer position in physical pixels, both of the window as last seen neither maximised,
// minimised nor full screen, so that un-maximising after a restore gives the user's own size.
struct WindowRecord {
  std::optional<double> width;
  std::optional<double> height;
  std::optional<std::int32_t> x;
  std::optional<std::int32_t> y;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowRecord&) const = default;
};

// Window label -> state.
using WindowRecords = std::map<std::string, WindowRecord>;

Json records_to_json(const WindowRecords& records);
// Reads what it can: entries or fields of the wrong shape are skipped, not fatal, so a damaged
// file costs the remembered state of one window at most.
WindowRecords records_from_json(const Json& json);

// The file holds a convenience, so reading it is bounded: a few hundred windows fit in this.
inline constexpr std::size_t kMaxStateFileBytes = 64 * 1024;
// How long a caller (the main thread at start-up) waits for the file system at most.
inline constexpr std::chrono::milliseconds kStateFileReadPatience{1000};

// A missing file is an empty set of records; an unreadable or malformed one is an error, and so
// is anything but a regular file (a FIFO is never waited on), a file larger than
// kMaxStateFileBytes, and a file system that does not answer within kStateFileReadPatience.
[[nodiscard]] Result<WindowRecords> load_records(const std::filesystem::path& file);
// Writes through a temporary file and a rename, creating the folder if needed, so a crash never
// leaves half a file.
[[nodiscard]] Result<> save_records(const std::filesystem::path& file,
                                    const WindowRecords& records);

} // namespace fw::window_state
