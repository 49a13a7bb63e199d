#pragma once

#include "framework/core/app.h"
#include "framework/core/invoke.h"

#include <cstddef>
#include <string>

namespace zanto::testing {

inline const std::string kQuickAskPage = "app://localhost/quick-ask.html";

// `path` on the web application's origin.
std::string web_app_url(const std::string& path);

// `unit` written `times` times in a row.
std::string repeat(const std::string& unit, std::size_t times);

// Makes sure window `label` exists (the program may not create it yet) and shows `url`.
void show_page(fw::AppHandle app, const std::string& label, const std::string& url);

// The caller a command body sees for a call from the page window `label` shows now, tagged as the
// backend tags it; no URL when the window cannot tell it (Controller::fail_current_url).
fw::CallingWindow caller_showing(fw::AppHandle app, const std::string& label);

} // namespace zanto::testing
