/*
 * Indexes the embedded files in a hash map of views, so neither building nor looking up copies or
 * unpacks their bytes.
 */
#include "assets/asset_table.hpp"

namespace kelvra::assets {

AssetTable::AssetTable(std::span<const AssetEntry> entries) {
  entries_.reserve(entries.size());
  // emplace leaves an existing key untouched, so size() can be below the number of entries given.
  for (const AssetEntry& entry : entries) entries_.emplace(entry.key, entry.compressed);
}

std::optional<std::span<const std::uint8_t>> AssetTable::find(std::string_view key) const {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

std::size_t AssetTable::size() const { return entries_.size(); }

}  // namespace kelvra::assets
