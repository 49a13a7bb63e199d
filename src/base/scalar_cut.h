#pragma once

// Text limits counted in Unicode scalar values. Pure; safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace zanto {

// The first `limit` scalar values of the UTF-8 text `text` (all of it when shorter): a prefix of
// `text` that ends between two characters, never inside one.
[[nodiscard]] std::string first_scalar_values(std::string_view text, std::size_t limit);

} // namespace zanto
