#pragma once

#include <string>
#include <string_view>

namespace kelvra::assets {

// The table key of a path: "/" + its components joined by "/", where components are split at
// "/" and "\" and empty or "." components are dropped. ".." is kept as it stands, so a path that
// climbs out of the tree names no entry rather than another one.
std::string asset_key(std::string_view path);

}  // namespace kelvra::assets
