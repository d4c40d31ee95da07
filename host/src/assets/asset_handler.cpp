#include "assets/asset_handler.hpp"

#include <optional>

#include "assets/asset_key.hpp"
#include "assets/brotli.hpp"
#include "assets/content_type.hpp"

namespace kelvra::assets {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" that does not start two hex digits is kept as it stands rather than failing the request.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Replaces every maximal ill-formed subsequence with U+FFFD, as the Unicode standard recommends
// (and as browsers and Rust's from_utf8_lossy do).
std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += bytes[i++];
      continue;
    }
    std::size_t length = 0;
    unsigned char second_min = 0x80;
    unsigned char second_max = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) second_min = 0xA0;
      if (lead == 0xED) second_max = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) second_min = 0x90;
      if (lead == 0xF4) second_max = 0x8F;
    }
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t valid = 1;
    while (valid < length && i + valid < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i + valid]);
      const unsigned char min = valid == 1 ? second_min : 0x80;
      const unsigned char max = valid == 1 ? second_max : 0xBF;
      if (byte < min || byte > max) break;
      ++valid;
    }
    if (valid == length) {
      out.append(bytes.substr(i, length));
    } else {
      out += kReplacement;
    }
    i += valid;
  }
  return out;
}

// Length of the UTF-8 sequence that starts with `lead`, in valid UTF-8.
std::size_t code_point_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

AssetHandler::AssetHandler(const AssetTable& table, std::string scheme, std::ostream& diagnostics)
    : table_(table), scheme_(std::move(scheme)), diagnostics_(&diagnostics) {}

std::string AssetHandler::origin() const { return scheme_ + "://localhost"; }

void AssetHandler::report_fallback(const std::string& requested) const {
  const std::string line =
      "Asset `" + requested + "` not found; fallback to " + requested + ".html\n";
  std::lock_guard lock(diagnostics_mutex_);
  diagnostics_->write(line.data(), static_cast<std::streamsize>(line.size()));
  diagnostics_->flush();
}

Result<AssetResponse> AssetHandler::handle(std::string_view url) const {
  url = url.substr(0, url.find_first_of("?#"));

  const std::string prefix = origin();
  std::string_view path = url.starts_with(prefix) ? url.substr(prefix.size()) : std::string_view{};
  if (path.ends_with('/')) path.remove_suffix(1);

  std::string requested = utf8_lossy(percent_decode(path));
  if (requested.empty()) {
    requested = "index.html";
  } else {
    requested.erase(0, code_point_length(static_cast<unsigned char>(requested.front())));
  }

  const auto load = [this](const std::string& key) -> std::optional<std::vector<std::uint8_t>> {
    const auto compressed = table_.find(key);
    if (!compressed) return std::nullopt;
    auto bytes = brotli_decompress(*compressed);
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
  };

  std::optional<std::vector<std::uint8_t>> body = load(asset_key(requested));
  if (!body) {
    report_fallback(requested);
    body = load(asset_key(requested + ".html"));
  }
  if (!body) body = load(asset_key(requested + "/index.html"));
  if (!body) body = load(asset_key("index.html"));
  if (!body) return Result<AssetResponse>::failure("asset not found: " + requested);

  AssetResponse response;
  response.content_type = content_type_for(requested, *body);
  response.headers = {{"Access-Control-Allow-Origin", origin()},
                      {"Content-Type", response.content_type}};
  response.body = std::move(*body);
  return Result<AssetResponse>::success(std::move(response));
}

}  // namespace kelvra::assets
