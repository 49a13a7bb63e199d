#pragma once

#include "framework/core/window.h"

#include <filesystem>
#include <optional>
#include <webkit2/webkit2.h>

namespace fw::gtk {

// Puts a download under a window's download handler: asked before the transfer starts with the
// proposed destination (Downloads folder + suggested name), which it may replace or refuse, and
// told when the download ends. The destination may already exist (a name the handler reserved by
// creating it empty): WebKit writes over it, and an empty file left there by a download that
// failed or was abandoned is removed. The handler copy lives as long as the download object.
// Main thread only.
void watch_download(WebKitDownload* download, const DownloadHandler& handler,
                    const std::optional<std::filesystem::path>& downloads_dir);

} // namespace fw::gtk
