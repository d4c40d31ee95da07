#pragma once
// The front end packed into the executable. Both functions are defined by the code that
// kelvra_pack_assets generates at build time (target kelvra_embedded_assets).

#include <span>
#include <string_view>

#include "assets/asset_table.hpp"

namespace kelvra::assets {

const AssetTable& embedded_asset_table();

// Content-security-policy source expressions ("'sha256-<base64>'") of the scripts that
// index.html loads. Nothing sends them unless a policy is configured.
std::span<const std::string_view> script_digests();

}  // namespace kelvra::assets
