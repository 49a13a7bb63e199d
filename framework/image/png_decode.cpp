/*
 * Decodes an in-memory PNG into straight 8-bit RGBA using libpng's simplified API. The header is
 * read first, so the declared size can be checked against kMaxPngSide before any pixel buffer is
 * allocated. Only then are the output format and buffer set up and the pixels read. ImageReader
 * holds libpng's state and frees it on every return from decode_png.
 */
#include "framework/image/png_decode.h"

#include <png.h>
#include <string>

namespace fw {
namespace {

// Frees libpng's reading state on every path out.
struct ImageReader {
  png_image image{};
  ImageReader() { image.version = PNG_IMAGE_VERSION; }
  ~ImageReader() { png_image_free(&image); }
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;
  // An empty message means libpng recorded no text for the failure.
  std::string message() const { return image.message[0] ? image.message : "unknown error"; }
};

} // namespace

Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes) {
  if (bytes.empty())
    return fail(ErrorKind::Invalid, "Could not decode the PNG image: no data");
  ImageReader reader;
  if (!png_image_begin_read_from_memory(&reader.image, bytes.data(), bytes.size()))
    return fail(ErrorKind::Invalid, "Could not decode the PNG image: " + reader.message());
  if (reader.image.width == 0 || reader.image.height == 0 || reader.image.width > kMaxPngSide ||
      reader.image.height > kMaxPngSide)
    return fail(ErrorKind::Invalid, "Could not decode the PNG image: " +
                                         std::to_string(reader.image.width) + " x " +
                                         std::to_string(reader.image.height) +
                                         " pixels is outside the sizes accepted");
  // Set after begin_read, which fills in the file's own format; asking for RGBA here makes libpng
  // convert any colour type and depth.
  reader.image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = reader.image.width;
  out.height = reader.image.height;
  // For 8-bit RGBA this is width × height × 4; at the 4096 cap that is 67,108,864 bytes.
  out.rgba.resize(PNG_IMAGE_SIZE(reader.image));
  // Row stride 0 lets libpng derive it from width and format, giving packed rows top first.
  if (!png_image_finish_read(&reader.image, nullptr, out.rgba.data(), 0, nullptr))
    return fail(ErrorKind::Invalid, "Could not decode the PNG image: " + reader.message());
  return out;
}

} // namespace fw
