#pragma once

// PNG decoding to straight 8-bit RGBA, for images the program embeds (the tray glyph). Pure;
// any thread.

#include "framework/core/context.h"
#include "framework/core/error.h"

#include <cstdint>
#include <span>

namespace fw {

// Images wider or taller than this are refused before anything is allocated for them.
inline constexpr std::uint32_t kMaxPngSide = 4096;

// Any PNG colour type and depth comes out as straight (not premultiplied) 8-bit RGBA rows, top
// first. Bytes that are not a whole, valid PNG are an error that says why.
[[nodiscard]] Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes);

} // namespace fw
