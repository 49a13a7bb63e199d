#pragma once

#include "framework/core/app.h"

#include <string>

namespace zanto::testing {

// Makes sure window `label` exists (the program may not create it yet) and shows `url`.
void show_page(fw::AppHandle app, const std::string& label, const std::string& url);

} // namespace zanto::testing
