#pragma once

#include <cstdint>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_table.hpp"
#include "text/result.hpp"

namespace kelvra::assets {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// Answers requests for the private origin "<scheme>://localhost" from an asset table. Keeps no
// state between requests and may be called from any thread.
class AssetHandler {
 public:
  // `table` and `diagnostics` must outlive the handler. The one line written for a missing
  // asset goes to `diagnostics`.
  AssetHandler(const AssetTable& table, std::string scheme, std::ostream& diagnostics = std::cerr);

  // The response for `url`, or "asset not found: " + the requested path when not even
  // index.html can be served. Addresses that are not files of the page (router paths, unknown
  // names) are answered with the page itself.
  text::Result<AssetResponse> handle(std::string_view url) const;

  // "<scheme>://localhost": the page's origin, sent as Access-Control-Allow-Origin.
  std::string origin() const;

 private:
  void report_fallback(const std::string& requested) const;

  const AssetTable& table_;
  std::string scheme_;
  std::ostream* diagnostics_;
  mutable std::mutex diagnostics_mutex_;
};

}  // namespace kelvra::assets
