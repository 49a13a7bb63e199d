#pragma once

#include "framework/core/geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fw {

// What a download handler is told, and may change.
struct DownloadEvent {
  enum class Kind { Requested, Finished };
  Kind kind = Kind::Requested;
  std::string url;
  // Requested: the destination the webview proposes; the handler may replace it.
  std::string destination;
  // Finished: whether the download completed.
  bool success = false;
};

// Answer true to let the load proceed.
using NavigationHandler = std::function<bool(const std::string& url)>;
// Called for window.open / target=_blank. A new window is never created, whatever it does.
using NewWindowHandler = std::function<void(const std::string& url)>;
// Answer false to cancel a requested download.
using DownloadHandler = std::function<bool(DownloadEvent& event)>;
// Called when the page a window was loading could not be fetched for a network reason (no
// connection, name resolution, refused, TLS, time-out); never for an HTTP error status, which the
// window shows as served, nor for a load the webview or the navigation handler stopped. Answer
// true when the handler deals with it (for example by navigating the window elsewhere), so the
// webview shows no error page of its own.
using NetworkFailureHandler = std::function<bool(const std::string& url)>;

enum class Visibility { Shown, Hidden };

// Everything a backend needs to build a window with one webview. Sizes are logical pixels.
struct WindowSpec {
  std::string label;
  // A full URL, or a path of the embedded assets ("index.html") served under the local origin.
  std::string url;
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool visible_on_all_workspaces = false;
  bool resizable = true;
  bool shadow = true;
  bool focused = true;
  Visibility visibility = Visibility::Shown;
  // A window built hidden with this set loads its page only when it is first shown or navigated:
  // no page process runs for a window the user may never open. A backend without page processes
  // may load at once.
  bool load_when_first_shown = false;
  // Empty: the webview's own.
  std::string user_agent;
  bool background_throttling = true;
  NavigationHandler on_navigation;
  NewWindowHandler on_new_window;
  DownloadHandler on_download;
  NetworkFailureHandler on_network_failure;
};

// Window events the program may observe. A close request may be prevented.
struct WindowEvent {
  enum class Kind { CloseRequested, Focused, Unfocused, Destroyed, Moved, Resized };
  Kind kind = Kind::CloseRequested;
  bool close_prevented = false;

  void prevent_close() { close_prevented = true; }
};

} // namespace fw
