#include "framework/assets/brotli_encode.h"

#include <brotli/encode.h>

namespace fw::embed {

Result<std::vector<std::uint8_t>> brotli_compress(std::string_view bytes) {
  std::vector<std::uint8_t> output(BrotliEncoderMaxCompressedSize(bytes.size()));
  std::size_t output_size = output.size();
  // A bound of 0 means the input is too large for a one-shot call.
  if (output_size == 0 ||
      !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             &output_size, output.data()))
    return fail("Brotli compression failed");
  output.resize(output_size);
  return output;
}

} // namespace fw::embed
