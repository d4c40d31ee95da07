/*
 * Checks that brotli_decompress gives back exactly what brotli_compress was given, and that
 * incomplete, extended, meaningless or empty streams come back as errors whose text starts with
 * "brotli: ".
 */
#include "assets/brotli.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kelvra::assets {
namespace {

// The fixed seed yields the same bytes on every run, so a failure can be repeated. The cast keeps
// the low eight bits of each engine value.
std::vector<std::uint8_t> random_bytes(std::size_t size) {
  std::mt19937 engine(42);
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(engine());
  return bytes;
}

TEST(Brotli, RoundTripsWhetherOutputIsSmallerOrMuchLargerThanInput) {
  const std::string text = "<!DOCTYPE html><html><body>hello</body></html>";
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {},
      std::vector<std::uint8_t>(text.begin(), text.end()),
      random_bytes(300'000),                    // stored larger than it is
      std::vector<std::uint8_t>(3'000'000, 7),  // shrinks a thousandfold: the buffer must grow
  };
  for (const auto& input : inputs) {
    const auto compressed = brotli_compress(input);
    ASSERT_TRUE(compressed) << compressed.error();
    const auto decompressed = brotli_decompress(compressed.value());
    ASSERT_TRUE(decompressed) << decompressed.error();
    EXPECT_EQ(decompressed.value(), input) << "input of " << input.size() << " bytes";
  }
}

TEST(Brotli, DamagedStreamsAreErrors) {
  const auto input = random_bytes(100'000);
  const auto compressed = brotli_compress(input).value();

  std::vector<std::uint8_t> truncated(compressed.begin(),
                                      compressed.begin() + compressed.size() / 2);
  std::vector<std::uint8_t> trailing = compressed;
  // The stream before this byte is complete, so the decoder must also notice input left over after
  // the end.
  trailing.push_back(0);
  const std::vector<std::uint8_t> garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

  // Zero bytes are no valid stream either: the empty input above must compress to something for
  // its round trip to pass.
  for (const auto& damaged : {truncated, trailing, garbage, std::vector<std::uint8_t>{}}) {
    const auto result = brotli_decompress(damaged);
    ASSERT_FALSE(result) << "accepted " << damaged.size() << " damaged bytes";
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // prefix test.
    EXPECT_EQ(result.error().rfind("brotli: ", 0), 0u) << result.error();
  }
}

}  // namespace
}  // namespace kelvra::assets
