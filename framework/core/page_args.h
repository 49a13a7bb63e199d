#pragma once

// The reader for the JSON text of the arguments a page sends with a command call. Every backend
// reads page arguments through it, so one bound holds for all of them.
//
// Thread contract: pure; safe on any thread. It never recurses on the input: size and depth are
// checked by a flat scan before anything is parsed into a tree, so a hostile page cannot exhaust
// the main thread's stack or memory with one call.

#include "framework/core/error.h"
#include "framework/core/json.h"

#include <cstddef>
#include <string_view>

namespace fw {

// Arguments larger than this many bytes of JSON text are refused.
inline constexpr std::size_t kMaxPageArgsBytes = 4 * 1024 * 1024;
// Arrays and objects nested deeper than this are refused; the outermost one is level 1.
inline constexpr std::size_t kMaxPageArgsDepth = 256;

// Reads exactly one JSON value, with optional whitespace around it. Refused, with a message that
// begins "invalid args for command `COMMAND`:": text over kMaxPageArgsBytes, nesting deeper than
// kMaxPageArgsDepth, a leading byte-order mark, text after the value (a NUL byte included), and
// anything that is not JSON.
[[nodiscard]] Result<Json> read_page_args(std::string_view text, std::string_view command);

} // namespace fw
