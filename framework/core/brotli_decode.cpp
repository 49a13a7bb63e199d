/*
 * Decompresses a whole in-memory Brotli stream by giving all input to one streaming decoder at
 * once and draining its output through a fixed stack buffer until the decoder reports success. The
 * decoder sits in a unique_ptr with a custom deleter, so every return path destroys it.
 */
#include "framework/core/brotli_decode.h"

#include <array>
#include <brotli/decode.h>
#include <memory>

namespace fw {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using DecoderPtr = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

} // namespace

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
  DecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder)
    return std::nullopt;

  std::string output;
  // Output comes 16 KiB per round; NEEDS_MORE_OUTPUT loops back with the chunk emptied again.
  std::array<std::uint8_t, 16384> chunk{};
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  for (;;) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The bytes of each round are appended before the result is examined, so the last round's
    // output is kept on success.
    output.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    switch (result) {
    case BROTLI_DECODER_RESULT_SUCCESS:
      // Input left after the stream's end counts as trailing data and fails the whole call.
      if (available_in != 0)
        return std::nullopt;
      return output;
    case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
      continue;
    case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
      // Everything was handed over, so the stream is truncated.
    case BROTLI_DECODER_RESULT_ERROR:
      return std::nullopt;
    }
    // Reached only for a result value outside the listed cases.
    return std::nullopt;
  }
}

} // namespace fw
