#pragma once
// The fuzz targets' invariant check: libFuzzer treats an abort as a finding and saves the input.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kelvra::fuzz {

[[noreturn]] inline void fail(std::string_view what) {
  std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void check(bool holds, std::string_view what) {
  if (!holds) fail(what);
}

}  // namespace kelvra::fuzz
