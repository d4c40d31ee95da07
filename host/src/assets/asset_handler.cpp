/*
 * Turns a URL into an embedded file. The path is cut out and decoded, then up to four table keys
 * are tried and the first whose data unpacks becomes the body. Requests share only the table,
 * which is just read, and the diagnostics stream, which the mutex guards.
 */
#include "assets/asset_handler.hpp"

#include <optional>

#include "assets/asset_key.hpp"
#include "assets/brotli.hpp"
#include "assets/content_type.hpp"
#include "text/percent.hpp"
#include "text/utf8.hpp"

namespace kelvra::assets {

AssetHandler::AssetHandler(const AssetTable& table, std::string scheme, std::ostream& diagnostics)
    : table_(table), scheme_(std::move(scheme)), diagnostics_(&diagnostics) {}

std::string AssetHandler::origin() const { return scheme_ + "://localhost"; }

void AssetHandler::report_fallback(const std::string& requested) const {
  // Built before the lock is taken and written in one call, so lines from parallel requests do not
  // mix.
  const std::string line =
      "Asset `" + requested + "` not found; fallback to " + requested + ".html\n";
  std::lock_guard lock(diagnostics_mutex_);
  diagnostics_->write(line.data(), static_cast<std::streamsize>(line.size()));
  diagnostics_->flush();
}

text::Result<AssetResponse> AssetHandler::handle(std::string_view url) const {
  // Cut before decoding, so an escaped %3F stays part of the name.
  url = url.substr(0, url.find_first_of("?#"));

  const std::string prefix = origin();
  // A URL outside the origin leaves the path empty and is answered with index.html.
  std::string_view path = url.starts_with(prefix) ? url.substr(prefix.size()) : std::string_view{};
  if (path.ends_with('/')) path.remove_suffix(1);

  std::string requested = text::to_valid_utf8(text::percent_decode(path));
  if (requested.empty()) {
    requested = "index.html";
  } else {
    // Removes one whole character, normally the leading slash: "/a%20b.js" ends up as "a b.js".
    requested.erase(0, text::utf8_sequence_length(requested));  // valid UTF-8 by now
  }

  const auto load = [this](const std::string& key) -> std::optional<std::vector<std::uint8_t>> {
    const auto compressed = table_.find(key);
    if (!compressed) return std::nullopt;
    auto bytes = brotli_decompress(*compressed);
    // Data that does not unpack counts as not found, so the next key gets its turn.
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
  };

  // For "about" the keys are /about, /about.html, /about/index.html and /index.html. The first
  // miss is reported whether or not a later key helps.
  std::optional<std::vector<std::uint8_t>> body = load(asset_key(requested));
  if (!body) {
    report_fallback(requested);
    body = load(asset_key(requested + ".html"));
  }
  if (!body) body = load(asset_key(requested + "/index.html"));
  if (!body) body = load(asset_key("index.html"));
  if (!body) return text::Error{"asset not found: " + requested};

  AssetResponse response;
  // Reads the body, so it must run before the move below.
  response.content_type = content_type_for(requested, *body);
  response.headers = {{"Access-Control-Allow-Origin", origin()},
                      {"Content-Type", response.content_type}};
  response.body = std::move(*body);
  return response;
}

}  // namespace kelvra::assets
