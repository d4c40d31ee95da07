/*
 * Rebuilds a path component by component so that its different spellings meet at one key:
 * "a//./b\c" gives "/a/b/c".
 */
#include "assets/asset_key.hpp"

namespace kelvra::assets {

std::string asset_key(std::string_view path) {
  std::string key;
  key.reserve(path.size() + 1);
  std::size_t start = 0;
  // At start == size one last, empty component is read and dropped; the step to end + 1 then ends
  // the loop.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") {
      key.push_back('/');
      key.append(component.data(), component.size());
    }
    start = end + 1;
  }
  if (key.empty()) return std::string(1, '/');
  return key;
}

}  // namespace kelvra::assets
