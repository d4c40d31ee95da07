/*
 * Packs and unpacks whole buffers through Brotli's streaming interface. Both directions offer all
 * the input at once and loop until the library reports the end of the stream, gathering output in
 * a growing vector. The library's state belongs to a unique_ptr, so early error returns release it
 * too.
 */
#include "assets/brotli.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <memory>
#include <string>

namespace kelvra::assets {

namespace {

// States made by Brotli's create functions must go back through its matching destroy functions.
struct EncoderDeleter {
  void operator()(BrotliEncoderState* state) const { BrotliEncoderDestroyInstance(state); }
};
struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

text::Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> input) {
  std::unique_ptr<BrotliEncoderState, EncoderDeleter> encoder(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
  if (!encoder) return text::Error{"brotli: cannot create an encoder"};
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, kBrotliQuality);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, kBrotliWindowBits);
  // The hint is a 32-bit value; a larger input goes without one rather than with a truncated size.
  if (input.size() <= UINT32_MAX) {
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT,
                              static_cast<std::uint32_t>(input.size()));
  }

  std::vector<std::uint8_t> output(BrotliEncoderMaxCompressedSize(input.size()));
  // The bound is 0 when it would overflow. The added 1024 matters because the loop grows the
  // buffer by doubling, and an empty one would stay empty.
  if (output.empty()) output.resize(input.size() / 2 + 1024);
  std::size_t available_in = input.size();
  const std::uint8_t* next_in = input.data();
  std::size_t written = 0;
  while (true) {
    if (written == output.size()) output.resize(output.size() * 2);
    // Worked out afresh each round, since the resize may have moved the buffer.
    std::size_t available_out = output.size() - written;
    std::uint8_t* next_out = output.data() + written;
    // FINISH is right from the first call because no input follows. The call advances next_in and
    // available_in, so the next round carries on from there.
    if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &available_in,
                                     &next_in, &available_out, &next_out, nullptr)) {
      return text::Error{"brotli: compression failed"};
    }
    written = static_cast<std::size_t>(next_out - output.data());
    // A successful call can still hold back output when the buffer is full, so only this test ends
    // the loop.
    if (BrotliEncoderIsFinished(encoder.get())) break;
  }
  output.resize(written);
  return output;
}

text::Result<std::vector<std::uint8_t>> brotli_decompress(
    std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return text::Error{"brotli: cannot create a decoder"};

  // The decoder works in its own ring buffer either way; taking its output from there and
  // appending it spares zero-filling a buffer that is overwritten at once.
  std::vector<std::uint8_t> output;
  // Only a starting size; the inserts below grow it further.
  output.reserve(compressed.size());
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  while (true) {
    // With no output space offered, the decoder keeps its output inside and asks for more room
    // while data remains.
    std::size_t available_out = 0;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
    // Drained before the result is looked at, so the last bytes are in place on success. Each
    // chunk is copied at once because the next decoder call may overwrite it.
    while (BrotliDecoderHasMoreOutput(decoder.get())) {
      // A size of 0 asks for as much as is ready; the call replaces it with the chunk's length.
      std::size_t size = 0;
      const std::uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &size);
      output.insert(output.end(), chunk, chunk + size);
    }
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // If 3 bytes follow a complete stream, available_in is still 3 here and the whole input is
        // refused.
        if (available_in != 0) return text::Error{"brotli: data after the end of the stream"};
        return output;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // All input was offered at the start, so wanting more means the stream is cut short; empty
        // input ends here too.
        return text::Error{"brotli: truncated stream"};
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return text::Error{std::string("brotli: ") +
                           BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get()))};
    }
  }
}

}  // namespace kelvra::assets
