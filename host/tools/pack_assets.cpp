// kelvra_pack_assets <dist-dir> <out-dir>: packs the front-end build into the sources of the
// embedded asset table (see asset_pack.hpp).

#include <cstdio>

#include "asset_pack.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <dist-dir> <out-dir>\n",
                 argc > 0 ? argv[0] : "kelvra_pack_assets");
    return 2;
  }
  const auto pack = kelvra::assets::pack_assets(argv[1], argv[2]);
  if (!pack) {
    std::fprintf(stderr, "kelvra_pack_assets: %s\n", pack.error().c_str());
    return 1;
  }
  std::size_t stored = 0;
  for (const auto& asset : pack.value().assets) stored += asset.size;
  std::printf("kelvra_pack_assets: %zu assets (%zu unchanged), %zu bytes stored\n",
              pack.value().assets.size(), pack.value().reused, stored);
  return 0;
}
