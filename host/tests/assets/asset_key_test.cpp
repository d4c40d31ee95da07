/*
 * Checks that asset_key turns a path into a key with one leading slash and none at the end.
 * Backslashes count as separators, and empty and "." parts are dropped, while ".." and letter case
 * stay: "assets/../index.html" becomes "/assets/../index.html".
 */
#include "assets/asset_key.hpp"

#include <gtest/gtest.h>

namespace kelvra::assets {
namespace {

TEST(AssetKey, FollowsTheKeyRules) {
  const struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"", "/"},
      {"/", "/"},
      {".", "/"},
      {"index.html", "/index.html"},
      {"/index.html", "/index.html"},
      {"assets/index-abc.js", "/assets/index-abc.js"},
      {"./assets/./a.js", "/assets/a.js"},
      {"//assets//a.js//", "/assets/a.js"},
      {"assets\\fonts\\a.ttf", "/assets/fonts/a.ttf"},
      {"\\mixed/sep\\", "/mixed/sep"},
      {"../secret", "/../secret"},
      {"assets/../index.html", "/assets/../index.html"},
      {"...", "/..."},
      {".hidden", "/.hidden"},
      {"Index.HTML", "/Index.HTML"},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_key(c.path), c.key) << "path: " << c.path;
}

}  // namespace
}  // namespace kelvra::assets
