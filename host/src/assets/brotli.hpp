#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "text/result.hpp"

namespace kelvra::assets {

// The settings the asset table is built with.
inline constexpr int kBrotliQuality = 9;
inline constexpr int kBrotliWindowBits = 22;

text::Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> input);

// Decodes one complete Brotli stream. Truncated input, corrupt input and bytes after the end of
// the stream are errors. The output buffer starts at the compressed size and grows as needed.
text::Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace kelvra::assets
