#pragma once

// The address of the loader page in window "main", and how the shell tells it which page of the
// web application to open once the web app answers.
//
// Thread contract: pure functions, safe from any thread.

#include "framework/url/url.h"

#include <string>
#include <string_view>

namespace zanto {

// The loader, an embedded page on the program's local page origin.
inline constexpr std::string_view kLoaderPage = "index.html";

// The loader that opens `page` (a page on the web-app origin) instead of the web app's start:
// "index.html?path=" and the page's path, query and fragment as one form-encoded value. The page
// checks the value again (a path on the web-app origin, else the start), since any page that may
// navigate the window could write that query.
[[nodiscard]] std::string loader_page_for(const fw::url::Url& page);

} // namespace zanto
