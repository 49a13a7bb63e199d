#pragma once

#include "framework/core/app.h"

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

} // namespace zanto::testing
