#pragma once

// Window "main": the loader page first, then the hosted web application, under the navigation
// policy of navigation_policy.h.
//
// Thread contract: create_main_window runs on the main thread during setup. The handlers are
// web-view callbacks, called on the main thread; they read only what was fixed when the window
// was built and take no locks.

#include "framework/core/app.h"
#include "framework/core/window.h"
#include "framework/url/url.h"
#include "src/base/build_config.h"

#include <string>
#include <string_view>

namespace zanto {

// A fixed browser identity, not the installed runtime's, so the web application sees the same
// text on every machine; only the product token follows the program's version.
inline constexpr std::string_view kMainWindowUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/130.0.0.0 Safari/537.36 Edg/130.0.0.0 ZantoDesktop/" ZANTO_VERSION_TEXT;

// Builds and registers window "main". Fails with the framework's window-building error as is.
[[nodiscard]] fw::Result<> create_main_window(const fw::AppHandle& app);

// Navigation handler: true lets the load proceed. Links for the system's default handler are
// opened with the opener (its failure is ignored) and answer false.
[[nodiscard]] bool on_main_navigation(const fw::AppHandle& app, const fw::url::Url& web_app_origin,
                                      const std::string& url);

// New-window handler: never opens a window; mail links and secure web links go to the system's
// default handler instead.
void on_main_new_window(const fw::AppHandle& app, const std::string& url);

// Network failure handler: a page of the web app that could not be fetched (offline, name
// resolution, refused, TLS, time-out) brings back the loader, which shows the offline or trouble
// state, retries, and then opens that page; answers true for those. A failure elsewhere is left
// to the webview.
[[nodiscard]] bool on_main_network_failure(const fw::AppHandle& app,
                                           const fw::url::Url& web_app_origin,
                                           const std::string& url);

// Download handler: a requested download is saved under a unique name in the Downloads folder
// and cancelled when that folder cannot be resolved; a finished one needs nothing.
[[nodiscard]] bool on_main_download(const fw::AppHandle& app, fw::DownloadEvent& event);

} // namespace zanto
