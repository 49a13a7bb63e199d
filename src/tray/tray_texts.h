#pragma once

// The texts of the tray's changing lines and of its tooltip. Pure; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zanto {

inline constexpr std::string_view kTrayProductName = "Zanto";
inline constexpr std::string_view kNoPostsWaiting = "No posts waiting for review";
// Longer workspace names are cut to this many code points, the last being "…".
inline constexpr std::size_t kWorkspaceLabelLimit = 40;

// "No posts waiting for review", "Review 1 post waiting…", "Review N posts waiting…" with N
// written as "99+" above 99.
std::string review_text(std::uint32_t count);

// The workspace name without the Unicode White_Space at its ends, cut to 40 code points with
// "…" as the 40th when longer; "Zanto" when nothing is left. `workspace` is UTF-8.
std::string workspace_label(std::string_view workspace);

// "Zanto" while no post waits, else "Zanto · " and the review text.
std::string tray_tooltip(std::uint32_t count);

} // namespace zanto
