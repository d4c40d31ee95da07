// How much the asset handler adds to decoding the largest asset: AssetHandler::handle against a
// bare BrotliDecoderDecompress of the same compressed bytes, interleaved in one run.
//
//   bench_asset_handler [file]
//
// The file defaults to the largest one under the front-end build; without one, a 4 MiB buffer
// shaped like an ADTS AAC stream (frame headers over noisy payload) stands in.

#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assets/asset_handler.hpp"
#include "assets/asset_table.hpp"
#include "assets/brotli.hpp"

namespace fs = std::filesystem;
using namespace kelvra::assets;
using Clock = std::chrono::steady_clock;

namespace {

// A file that cannot be opened gives an empty vector, because the stream iterator then equals the
// end iterator at once.
std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

// The error_code overloads make a missing directory end the loop instead of throwing. The path
// stays empty if nothing larger than zero bytes is found, and main takes that as the cue to build
// the synthetic buffer. Among files of equal size the first one met wins.
fs::path largest_file(const fs::path& dir) {
  fs::path best;
  std::uintmax_t best_size = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error) && it->file_size(error) > best_size) {
      best_size = it->file_size(error);
      best = it->path();
    }
  }
  return best;
}

// The fixed seed gives the same bytes on every run. Each full round adds 7 header and 364 payload
// bytes, so 4 MiB holds 11305 whole rounds of 371 and a last one cut to 149.
std::vector<std::uint8_t> audio_like(std::size_t size) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  while (bytes.size() < size) {
    const std::uint8_t header[] = {0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x7F, 0xFC};
    bytes.insert(bytes.end(), std::begin(header), std::end(header));
    for (int i = 0; i < 364 && bytes.size() < size; ++i) {
      // Xorshift step: the state must start nonzero, since zero would map to itself for ever.
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      // Mostly uniform with a slight bias, so Brotli saves a few per cent as it does on AAC.
      const auto byte = static_cast<std::uint8_t>(state);
      // The top four bits are all zero about once in 16 draws, and only then is the byte cut to
      // its low six bits, so 0xC5 becomes 0x05.
      bytes.push_back((state >> 60) == 0 ? static_cast<std::uint8_t>(byte & 0x3F) : byte);
    }
  }
  // The header goes in without a size check and can overshoot: for size 373 the second header
  // reaches 378, and this trims it back.
  bytes.resize(size);
  return bytes;
}

// Takes a copy, so the caller's order is kept. The input must not be empty; 41 values give index
// 20, the true middle.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  fs::path source = argc > 1 ? fs::path(argv[1]) : largest_file(KELVRA_UI_DIST);
  std::vector<std::uint8_t> original;
  std::string name;
  if (!source.empty()) {
    original = read_file(source);
    name = source.filename().string();
  } else {
    original = audio_like(4u << 20);
    name = "audio-like.aac";
  }
  const auto compressed = brotli_compress(original);
  if (!compressed) {
    std::fprintf(stderr, "%s\n", compressed.error().c_str());
    return 1;
  }

  const std::string key = "/" + name;
  const auto page = brotli_compress(std::vector<std::uint8_t>{'<', 'p', '>', ' '}).value();
  const AssetEntry entries[] = {{"/index.html", page}, {key, compressed.value()}};
  const AssetTable table(entries);
  std::ostringstream diagnostics;
  const AssetHandler handler(table, "kelvra", diagnostics);
  const std::string url = "kelvra://localhost" + key;

  // Bare decode: the decoded size is known, so one exact buffer and one call.
  const auto bare = [&](std::uint8_t* out) {
    // In: the capacity of out. Out: the bytes written. It is therefore set afresh on each call.
    std::size_t size = original.size();
    const auto result =
        BrotliDecoderDecompress(compressed.value().size(), compressed.value().data(), &size, out);
    return result == BROTLI_DECODER_RESULT_SUCCESS && size == original.size();
  };
  std::vector<std::uint8_t> reused(original.size());

  constexpr int kWarmup = 3;
  constexpr int kRuns = 41;
  std::vector<double> handler_ms, fresh_ms, reused_ms;
  // Timing all three in every round spreads slow drift in machine speed across them evenly.
  for (int i = 0; i < kWarmup + kRuns; ++i) {
    auto start = Clock::now();
    const auto response = handler.handle(url);
    // Read before the body is compared, so that the check is not timed.
    const double h = ms_since(start);
    if (!response || response.value().body != original) {
      std::fprintf(stderr, "handler answered wrongly\n");
      return 1;
    }

    start = Clock::now();
    // Plain new leaves the bytes uninitialised; make_unique would zero them and add that pass to
    // the timing.
    std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[original.size()]);
    const bool fresh_ok = bare(fresh.get());
    // Freed inside the timed span, so this figure carries both allocation and release.
    fresh.reset();
    const double f = ms_since(start);

    start = Clock::now();
    const bool reused_ok = bare(reused.data());
    const double r = ms_since(start);
    if (!fresh_ok || !reused_ok) {
      std::fprintf(stderr, "bare decode failed\n");
      return 1;
    }
    if (i >= kWarmup) {
      handler_ms.push_back(h);
      fresh_ms.push_back(f);
      reused_ms.push_back(r);
    }
  }

  // The ratios printed below divide these medians; they are not medians of per-round ratios.
  const double h = median(handler_ms), f = median(fresh_ms), r = median(reused_ms);
  std::printf("asset %s: %zu bytes served, %zu stored; medians of %d runs\n", name.c_str(),
              original.size(), compressed.value().size(), kRuns);
  std::printf("  AssetHandler::handle                      %8.2f ms\n", h);
  std::printf("  BrotliDecoderDecompress, fresh buffer     %8.2f ms   handler ratio %.3fx\n", f,
              h / f);
  std::printf("  BrotliDecoderDecompress, reused buffer    %8.2f ms   handler ratio %.3fx\n", r,
              h / r);
  std::printf("goal: handler ratio <= 1.05x against the fresh-buffer decode\n");
  return 0;
}
