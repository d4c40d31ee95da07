#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace kelvra::assets {

// One embedded file: its asset key and its Brotli-compressed bytes. Both views must outlive any
// table built over them (the generated table points into static storage).
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> compressed;
};

// Exact, case-sensitive lookup from asset key to compressed bytes. Immutable once built, so it
// is safe to read from any thread. Of two entries with the same key the first one counts.
class AssetTable {
 public:
  explicit AssetTable(std::span<const AssetEntry> entries);

  std::optional<std::span<const std::uint8_t>> find(std::string_view key) const;
  std::size_t size() const;

 private:
  std::unordered_map<std::string_view, std::span<const std::uint8_t>> entries_;
};

}  // namespace kelvra::assets
