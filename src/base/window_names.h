#pragma once

// The labels of the program's windows, as the framework, the permission tables and the pages
// know them. Character arrays, so that they pass as the framework's std::string labels and
// compare with them; safe from any thread.

namespace zanto {

// The web application's window: the loader page first, then the hosted application.
inline constexpr char kMainWindow[] = "main";
// The Quick Ask bar over the embedded page.
inline constexpr char kQuickAskWindow[] = "quick-ask";

} // namespace zanto
